Dim i, last, n
last = 3
n = 0
For i = 1 To last
  last = 10
  n = n + 1
Next
Print(n)
' expect: 3
