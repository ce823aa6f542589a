' Strings are characters, not bytes, and 1-based.
Dim LotParam
LotParam = "Дх2"
Print(Copy(LotParam, 3, 3))
' expect: 2
Print(Pos("х", LotParam))
' expect: 2
Print(Length(LotParam))
' expect: 3
Print(UpperCase("дх"))
' expect: ДХ
Print(LowerCase("ДХ"))
' expect: дх
