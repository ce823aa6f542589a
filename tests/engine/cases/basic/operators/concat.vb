' & concatenates when the left value is a string; + of two strings concatenates too.
Dim s
s = "ab" & "cd"
Print(s)
' expect: abcd
Print("a" + "b")
' expect: ab
Dim v
v = "n="
Print(v & 5)
' expect: n=5
Print(v & 1.5)
' expect: n=1.5
Dim n
n = 2
' a number on the left: & is +
Print(n & 3)
' expect: 5
' Extension: & accepts any operand types (FastScript would reject a typed number on the right).
Dim k As Integer
k = 7
Print("k=" & k)
' expect: k=7
Print("t=" & True)
' expect: t=True
