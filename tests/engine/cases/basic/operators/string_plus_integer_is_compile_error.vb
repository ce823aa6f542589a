Dim n As Integer
n = 5
Print("Total: " + n)
' expect error line 3: Incompatible types
