Dim s
s = "a"
Select Case s
  Case 1: Print("one")
End Select
' expect runtime error: Could not convert variant of type (String) into type (Double)
