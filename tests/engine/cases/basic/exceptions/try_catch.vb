Dim x
Try
  x = StrToInt("x")
  Print("not reached")
Catch
  Print("handled")
  Print(ExceptionMessage <> "")
End Try
' expect: handled
' expect: True
Try
  RaiseException("my text")
Catch
  Print(ExceptionMessage)
End Try
' expect: my text
