Dim a[2000000000]
' expect error line 1: Out of memory
