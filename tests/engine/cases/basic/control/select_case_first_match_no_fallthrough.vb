Dim x
x = 2
Select Case x
  Case 1..5: Print("first")
  Case 2: Print("second")
End Select
' expect: first
Select Case x + 10
  Case 1: Print("no")
End Select
Print("after")
' expect: after
