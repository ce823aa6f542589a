Print(EncodeDate(2023, 2, 30))
' expect runtime error: invalid argument to date encode
