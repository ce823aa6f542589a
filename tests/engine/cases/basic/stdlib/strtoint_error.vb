Print(StrToInt("abc"))
' expect runtime error: 'abc' is not a valid integer value
