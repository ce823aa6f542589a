Sub Show(x)
  Select Case x
    Case 1: Print("one")
    Case 2, 3: Print("two or three")
    Case 4..6
      Print("four to six")
      Print("(range)")
    Case Else: Print("other")
  End Select
End Sub
Show(1)
' expect: one
Show(3)
' expect: two or three
Show(5)
' expect: four to six
' expect: (range)
Show(9)
' expect: other
