Function Fact(n)
  If n <= 1 Then
    Return 1
  End If
  Return n * Fact(n - 1)
End Function
Print(Fact(10))
' expect: 3628800
' Extension: assigning to the function's name sets Result; the name with arguments still calls it.
Function Fib(n)
  If n < 2 Then
    Fib = n
  Else
    Fib = Fib(n - 1) + Fib(n - 2)
  End If
End Function
Print(Fib(15))
' expect: 610
