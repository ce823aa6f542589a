Sub P
  If a Then
    x = 1
End Sub
' expect error line 4: IF expected
