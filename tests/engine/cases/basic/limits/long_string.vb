' A string doubling without end stops at the length limit.
Dim s
s = "x"
While True
  s = s & s
Wend
' expect runtime error: string too long
