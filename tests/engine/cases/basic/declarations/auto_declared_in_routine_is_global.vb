Sub SetIt
  shared = 42
End Sub
SetIt
Print(shared)
' expect: 42
