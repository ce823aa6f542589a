Dim a[3]
a[3] = 1
' expect runtime error: Variant or safe array index out of bounds
