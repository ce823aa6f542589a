' Unknown names become global Variants; they start as Null.
total = 5
total = total + 1
Print(total)
' expect: 6
Print(VarToStr(never) = "")
' expect: True
Print(VarType(never))
' expect: 1
