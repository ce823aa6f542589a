' Appending to a string in a loop.
' memory: 8 MB
Dim s, chunk, i
chunk = "abcdefghij"
For i = 1 To 10
  chunk = chunk & chunk
Next
' 10 * 2^10 = 10240 characters
s = ""
While True
  s = s & chunk
Wend
' expect runtime error: Out of memory: script memory budget of 8 MB exhausted
