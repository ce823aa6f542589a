Print(1 <> 2)
' expect: True
Print(2 <= 2)
' expect: True
Print(3 >= 4)
' expect: False
Print("abc" < "abd")
' expect: True
Print("A" = "a")
' string comparison is case-sensitive
' expect: False
Print(1 = 1.0)
' expect: True
