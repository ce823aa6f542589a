' A string doubling without end passes the memory budget long before the length limit.
' memory: 8 MB
Dim s
s = "x"
While True
  s = s & s
Wend
' expect runtime error: Out of memory: script memory budget of 8 MB exhausted
