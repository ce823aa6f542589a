Dim total
total = 1 + _
        2 + _
        3
Print(total) : Print(total * 2)
' expect: 6
' expect: 12
