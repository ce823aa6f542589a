Dim n, r
n = 3
r = 1.5
Print(Format("%d lots at %.4f", [n, r]))
' expect: 3 lots at 1.5000
Print(Format("%s=%5d|%-3s|%%", ["x", 42, "ab"]))
' expect: x=   42|ab |%
Print(FormatFloat("#,##0.00", 1234.5))
' expect: 1,234.50
Print(FormatFloat("0.###", 2.5))
' expect: 2.5
Print(FormatFloat("0.00", -0.125))
' half away from zero
' expect: -0.13
