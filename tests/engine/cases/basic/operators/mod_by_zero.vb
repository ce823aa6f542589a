Dim z
z = 0
Print(7 Mod z)
' expect runtime error: Division by zero
