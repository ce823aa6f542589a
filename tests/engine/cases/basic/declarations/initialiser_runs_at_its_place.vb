Dim a = 1
Print(a)
' expect: 1
a = 5
Dim b = a + 1
Print(b)
' expect: 6
