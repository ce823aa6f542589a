Dim z
z = 0
Print(7 / z)
' expect runtime error: Floating point division by zero
