' Extension: Try ... Catch ... Finally ... End Try.
Try
  RaiseException("x")
Catch
  Print("caught")
Finally
  Print("finally")
End Try
' expect: caught
' expect: finally
