Dim x
x = "global"
Sub P
  Dim x
  x = "local"
End Sub
P
Print(x)
' expect: global
