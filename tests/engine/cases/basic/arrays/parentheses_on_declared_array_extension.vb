' Extension: parentheses index an array the script declared with Dim (FastScript takes a(i) as a
' call); brackets stay the form to use.
Dim a[3], m[2, 2]
a(1) = 5
m(1, 1) = a(1) * 2
Print(a[1] + m[1, 1])
' expect: 15
