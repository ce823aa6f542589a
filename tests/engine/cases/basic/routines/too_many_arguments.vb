Sub P(a)
End Sub
P(1, 2)
' expect error line 3: Too many actual parameters
