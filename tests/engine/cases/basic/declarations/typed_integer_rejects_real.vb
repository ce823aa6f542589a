Dim i As Integer
i = 1.5
' expect error line 2: Incompatible types
