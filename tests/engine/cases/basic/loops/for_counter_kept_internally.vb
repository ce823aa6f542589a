' Changing the variable inside the body does not change the iterations.
Dim i, n
n = 0
For i = 1 To 3
  i = i + 10
  n = n + 1
Next
Print(n)
' expect: 3
