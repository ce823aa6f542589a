Dim x
x = 1
If x = 1
  x = 2
End If
' expect error line 3: THEN expected
