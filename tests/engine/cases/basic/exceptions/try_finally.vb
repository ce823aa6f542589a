Sub P
  Try
    Print("body")
    Exit Sub
  Finally
    Print("finally")
  End Try
  Print("not reached")
End Sub
P
' expect: body
' expect: finally
