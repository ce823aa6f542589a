' Extension: Exit For / Exit Do / Exit While leave the innermost loop of that kind.
Dim i, j, n
n = 0
For i = 1 To 3
  For j = 1 To 3
    If j = 2 Then Exit For
    n = n + 1
  Next
Next
Print(n)
' expect: 3
i = 0
Do
  i = i + 1
  If i = 5 Then Exit Do
Loop While True
Print(i)
' expect: 5
While True
  Exit While
Wend
Print("left")
' expect: left
