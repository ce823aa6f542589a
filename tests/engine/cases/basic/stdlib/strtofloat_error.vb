Print(StrToFloat("1,5"))
' expect runtime error: '1,5' is not a valid floating point value
