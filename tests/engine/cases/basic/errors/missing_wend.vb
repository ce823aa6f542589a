Sub P
  While x < 3
    x = x + 1
End Sub
' expect error line 4: WEND expected
