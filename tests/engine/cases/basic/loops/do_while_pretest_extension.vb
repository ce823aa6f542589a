' Extension: the pre-test forms Do While c ... Loop and Do Until c ... Loop.
Dim i
i = 5
Do While i < 3
  i = i + 1
Loop
Print(i)
' expect: 5
i = 0
Do Until i >= 4
  i = i + 1
Loop
Print(i)
' expect: 4
i = 0
Do Until i = 6
  i = i + 1
  If i Mod 2 = 1 Then Continue
  Print(i)
Loop
' expect: 2
' expect: 4
' expect: 6
