' Arrays nested in arrays without end: each level is 10001 elements * 16 bytes, about 160 KB.
' memory: 8 MB
Dim a, b
a = VarArrayCreate([0, 1], varVariant)
While True
  b = VarArrayCreate([0, 10000], varVariant)
  b[0] = a
  a = b
Wend
' expect runtime error: Out of memory: script memory budget of 8 MB exhausted
