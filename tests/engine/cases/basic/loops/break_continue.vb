Dim i, t
t = ""
For i = 1 To 10
  If i = 3 Then Continue
  If i = 6 Then Break
  t = t & IntToStr(i)
Next
Print(t)
' expect: 1245
i = 0
t = ""
While True
  i = i + 1
  If i > 4 Then Break
  If i = 2 Then Continue
  t = t & IntToStr(i)
Wend
Print(t)
' expect: 134
