x = 1
) = 2
' expect error line 2: Statement expected
