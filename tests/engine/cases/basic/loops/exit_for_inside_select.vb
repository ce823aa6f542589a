' Select Case is no loop: Exit For and Break inside it leave the enclosing loop.
Dim i, t
t = ""
For i = 1 To 9
  Select Case i
    Case 2: Continue
    Case 4: Exit For
  End Select
  t = t & IntToStr(i)
Next
Print(t)
' expect: 13
Print(i)
' expect: 4
