Print(Sqrt(-1))
' expect runtime error: Invalid floating point operation
