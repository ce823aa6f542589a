' A numeric string in a Variant takes part in arithmetic as a number.
Dim v
v = "5"
Print(v + 1)
' expect: 6
v = "1000"
Print(v + 1 + 1234.5678)
' expect: 2235.5678
