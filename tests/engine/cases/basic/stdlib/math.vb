' The workbench rounds upward: Round(2.1) = 3, Round(-2.5) = -2.
Print(Round(2.1))
' expect: 3
Print(Round(-2.5))
' expect: -2
Print(Round(2.5))
' expect: 3
Print(Trunc(-2.7))
' expect: -2
Print(Int(2.7))
' expect: 2
Print(Frac(-2.5))
' expect: -0.5
Print(Abs(-3))
' expect: 3
Print(Sqrt(16))
' expect: 4
Print(Pi)
' expect: 3.14159265358979
Print(Exp(0) + Ln(1))
' expect: 1
Print(Sin(0) + Cos(0))
' expect: 1
