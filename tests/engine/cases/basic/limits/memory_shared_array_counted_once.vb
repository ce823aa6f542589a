' Copies of an array share it until one is written: 300000 elements * 16 bytes = 4.8 MB counted
' once for three variables; the write makes a second 4.8 MB, past the budget.
' memory: 8 MB
Dim a, b, c
a = VarArrayCreate([0, 299999], varVariant)
b = a
c = a
Print("shared")
' expect: shared
b[0] = 1
Print("copied")
' expect runtime error: Out of memory: script memory budget of 8 MB exhausted
