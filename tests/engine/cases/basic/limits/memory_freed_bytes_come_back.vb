' Strings and arrays that are given up give their bytes back: 200 arrays of 100000 elements
' (1.6 MB each, 320 MB in all) are made, only the last few of them alive at any time.
' memory: 8 MB
Dim a, s, i, j
For i = 1 To 200
  a = VarArrayCreate([0, 99999], varVariant)
  s = ""
  For j = 1 To 100
    s = s & "abcdefghij"
  Next
  a[0] = s
Next
Print(Length(a[0]))
' expect: 1000
