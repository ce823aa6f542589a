Print(IntToStr(-5))
' expect: -5
Print(FloatToStr(2.5))
' expect: 2.5
Print(FloatToStr(1.5E-7))
' expect: 1.5E-7
Print(FloatToStr(1E20))
' expect: 1E20
Print(StrToInt(" 42") + 1)
' expect: 43
Print(StrToInt("$FF"))
' expect: 255
Print(StrToFloat("1.25") * 2)
' expect: 2.5
Print("[" & VarToStr(Null) & "]")
' expect: []
Print(VarToStr(True))
' expect: True
Print(BoolToStr(True) & " " & BoolToStr(False))
' expect: -1 0
Print(StrToBool("true"))
' expect: True
Print(ValidInt("12"))
' expect: True
Print(ValidInt("x"))
' expect: False
Print(ValidFloat("1.5"))
' expect: True
