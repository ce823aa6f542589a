Sub P(a, b)
End Sub
P 1, 2
' expect error line 3: end of line expected
