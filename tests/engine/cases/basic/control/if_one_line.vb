Dim a, b, c
a = 1
If a = 1 Then b = 2 : c = 3
Print(VarToStr(b) & "," & VarToStr(c))
' expect: 2,3
If a = 2 Then b = 0 : c = 0
Print(VarToStr(b) & "," & VarToStr(c))
' the whole line belongs to the If
' expect: 2,3
If a = 2 Then b = 10 Else b = 20 : c = 30
Print(VarToStr(b) & "," & VarToStr(c))
' expect: 20,30
