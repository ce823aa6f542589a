Dim s As String
s = "a"
Print(s + 1)
' expect error line 3: Incompatible types
