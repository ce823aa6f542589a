Sub P(n)
  If n > 1 Then Exit Sub
  Print("small")
End Sub
Sub Q(n)
  If n > 1 Then Exit
  Print("small too")
End Sub
P(5)
P(1)
' expect: small
Q(5)
Q(0)
' expect: small too
Function F(n)
  Result = "early"
  If n = 0 Then Exit Function
  Result = "late"
End Function
Print(F(0) & " " & F(1))
' expect: early late
