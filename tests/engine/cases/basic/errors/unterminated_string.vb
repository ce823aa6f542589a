x = "abc
' expect error line 1: Unterminated string
