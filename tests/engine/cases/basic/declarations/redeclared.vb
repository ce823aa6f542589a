Dim x
Dim x
' expect error line 2: Identifier redeclared
