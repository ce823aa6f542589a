Function Deep(n)
  Return Deep(n + 1)
End Function
Print(Deep(1))
' expect runtime error: Stack overflow
