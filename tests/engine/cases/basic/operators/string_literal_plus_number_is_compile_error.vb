Print("1000" + 1)
' expect error line 1: Incompatible types
