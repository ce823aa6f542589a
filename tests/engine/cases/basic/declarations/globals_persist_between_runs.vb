' A script is compiled once and run many times: globals keep their values, initialised Dims re-run.
' runs: 3
Dim n As Integer
Dim m As Integer = 0
Dim v
n = n + 1
m = m + 1
If v = Null Then v = 0
v = v + 10
Print(IntToStr(n) & " " & IntToStr(m) & " " & IntToStr(v))
' expect: 1 1 10
' expect: 2 1 20
' expect: 3 1 30
