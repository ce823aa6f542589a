Dim i, s
s = 0
For i = 1 To 5
  s = s + i
Next
Print(s)
' expect: 15
For i = 3 To 1
  Print("never")
Next
Print("done")
' expect: done
