Sub P(a, b = 1)
End Sub
P()
' expect error line 3: Not enough actual parameters
