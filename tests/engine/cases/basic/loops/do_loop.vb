Dim i
i = 0
Do
  i = i + 1
Loop Until i >= 3
Print(i)
' expect: 3
i = 10
Do
  i = i + 1
Loop Until True
' the body runs at least once
Print(i)
' expect: 11
i = 0
Do
  i = i + 2
Loop While i < 7
Print(i)
' expect: 8
