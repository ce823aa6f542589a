' Dim a[N] gives indices 0..N-1; elements start Empty.
Dim a[3]
a[0] = 10
a[2] = 30
Print(a[0] + a[2])
' expect: 40
Print(VarType(a[1]))
' expect: 0
Print(Length(a))
' expect: 3
