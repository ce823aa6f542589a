' Labels are compared with =, so strings work; a string selector against a number label would be
' converted to a number (and fail), so keep string and number labels apart.
Sub Show(s)
  Select Case s
    Case "a", "b": Print("a or b")
    Case "c".."f": Print("c to f")
    Case Else: Print("other")
  End Select
End Sub
Show("b")
' expect: a or b
Show("d")
' expect: c to f
Show("z")
' expect: other
