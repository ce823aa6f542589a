Sub Change(ByVal a, ByRef b)
  a = a + 1
  b = b + 1
End Sub
Dim x, y
x = 1
y = 1
Change(x, y)
Print(IntToStr(x) & "," & IntToStr(y))
' expect: 1,2
