Function ViaReturn(x) As Integer
  Return x + 1
  Print("not reached")
End Function
Function ViaResult(x) As Integer
  Result = x + 2
End Function
Function Nothing1
End Function
Print(ViaReturn(1))
' expect: 2
Print(ViaResult(1))
' expect: 3
Print(VarToStr(Nothing1) = "")
' a function that sets nothing returns Empty
' expect: True
