Sub A
  Sub B
  End Sub
End Sub
' expect error line 2: Nested routines are not supported in BasicScript
