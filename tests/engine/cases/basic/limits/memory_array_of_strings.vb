' 100000 different strings of about 70 characters: each about 70 * 4 + 48 bytes, 33 MB in all.
' memory: 8 MB
Dim a, i
a = VarArrayCreate([0, 99999], varVariant)
For i = 0 To 99999
  a[i] = "line " & IntToStr(i) & " of a long list of strings, one for every element"
Next
' expect runtime error: Out of memory: script memory budget of 8 MB exhausted
