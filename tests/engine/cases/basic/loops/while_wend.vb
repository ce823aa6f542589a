Dim i
i = 0
While i < 4
  i = i + 1
Wend
Print(i)
' expect: 4
While i > 0
  i = i - 2
End While
Print(i)
' expect: 0
