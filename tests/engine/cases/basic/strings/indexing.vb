Dim s As String
s = "abc"
Print(s[1])
' expect: a
s[2] = "X"
Print(s)
' expect: aXc
