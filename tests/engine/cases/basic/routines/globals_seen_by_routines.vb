Dim Count
Count = 0
Sub Bump
  Count = Count + 1
End Sub
Bump
Bump
Print(Count)
' expect: 2
