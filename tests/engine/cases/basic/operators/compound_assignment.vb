Dim i
i = 10
i += 5
Print(i)
' expect: 15
i -= 3
Print(i)
' expect: 12
i *= 2
Print(i)
' expect: 24
i /= 8
' /= is real division
Print(i)
' expect: 3
i++
Print(i)
' expect: 4
i--
i--
Print(i)
' expect: 2
