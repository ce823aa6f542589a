Dim i As Integer
i = 1
Inc(i)
Print(i)
' expect: 2
Inc(i, 5)
Print(i)
' expect: 7
Dec(i, 2)
Dec(i)
Print(i)
' expect: 4
