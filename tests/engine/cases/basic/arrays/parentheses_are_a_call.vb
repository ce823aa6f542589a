' a(i) is a call, not an index: assigning to it is an error.
Dim a[3]
a(1) = 5
' expect error line 3: Left side cannot be assigned to
