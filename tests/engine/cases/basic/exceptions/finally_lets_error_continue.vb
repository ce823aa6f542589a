Try
  Print("body")
  RaiseException("boom")
Finally
  Print("cleanup")
End Try
Print("not reached")
' expect: body
' expect: cleanup
' expect runtime error: boom
