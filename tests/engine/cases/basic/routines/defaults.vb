Function Add3(a, b = 10, c = 100)
  Return a + b + c
End Function
Print(Add3(1))
' expect: 111
Print(Add3(1, 2))
' expect: 103
Print(Add3(1, 2, 3))
' expect: 6
