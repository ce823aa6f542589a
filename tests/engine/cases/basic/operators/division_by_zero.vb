Dim z
z = 0
Print(7 \ z)
' expect runtime error: Division by zero
