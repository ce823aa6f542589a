' Routines can be called before their definition, with or without parentheses.
Greet
Greet()
Print(Twice(21))
' expect: hello
' expect: hello
' expect: 42
Sub Greet
  Print("hello")
End Sub
Function Twice(x)
  Twice = x * 2
End Function
