' A Dim without a type or initialiser is Null, and Null stays Null in arithmetic.
Dim x
x = x + 1
Print(VarType(x))
' expect: 1
Print(IntToStr(x))
' expect runtime error: Could not convert variant of type (Null) into type (Int64)
