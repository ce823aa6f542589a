Function Fact(n)
  If n <= 1 Then
    Return 1
  End If
  Return n * Fact(n - 1)
End Function
Print(Fact(10))
' expect: 3628800
