' Extension: the VB range form Case a To b and a label without the colon.
Dim x
x = 7
Select Case x
  Case 1 To 5
    Print("low")
  Case 6 To 10
    Print("high")
End Select
' expect: high
