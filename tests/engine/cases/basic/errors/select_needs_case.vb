Select Case x
  y = 1
End Select
' expect error line 2: CASE expected
