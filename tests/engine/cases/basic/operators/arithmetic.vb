' / is always real division; \ truncates toward zero; Mod takes the sign of the dividend.
Print(7 / 2)
' expect: 3.5
Print(7 \ 2)
' expect: 3
Print(-7 \ 2)
' expect: -3
Print(-7 Mod 2)
' expect: -1
Print(7 Mod -2)
' expect: 1
Print(2 + 3 * 4 - 6 / 3)
' expect: 12
Print(1 - 2 - 3)
' expect: -4
