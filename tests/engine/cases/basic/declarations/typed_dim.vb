Dim i As Integer, r As Double, s As String, b As Boolean
Print(i)
' expect: 0
Print(r)
' expect: 0
Print("[" & s & "]")
' expect: []
Print(b)
' expect: False
Dim d As Decimal = 2.5
' Decimal is a real alias
Print(d)
' expect: 2.5
Dim k As Integer = 7
Print(k)
' expect: 7
r = 3
Print(r / 2)
' expect: 1.5
