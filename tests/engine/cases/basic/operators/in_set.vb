Dim x
x = 4
Print(x In [1, 3..5])
' expect: True
Print(x In [1, 2, 6..9])
' expect: False
