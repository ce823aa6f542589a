Dim m[3, 4] As Double
Dim i, j
For i = 0 To 2
  For j = 0 To 3
    m[i, j] = i * 10 + j
  Next
Next
Print(m[2, 3])
' expect: 23
Print(m[1, 0])
' expect: 10
