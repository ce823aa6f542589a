Sub P
  For i = 1 To 3
    x = i
End Sub
' expect error line 4: NEXT expected
