Sub Classify(n)
  If n < 0 Then
    Print("negative")
  ElseIf n = 0 Then
    Print("zero")
  ElseIf n < 10 Then
    Print("small")
  Else
    Print("large")
  End If
End Sub
Classify(-5)
' expect: negative
Classify(0)
' expect: zero
Classify(3)
' expect: small
Classify(42)
' expect: large
