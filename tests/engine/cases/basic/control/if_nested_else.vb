' A one-line Else belongs to the nearest If.
Dim a, b
a = 1
b = 2
If a = 1 Then If b = 3 Then Print("both") Else Print("inner else")
' expect: inner else
If a = 1 Then
  If b = 2 Then
    Print("nested")
  End If
Else
  Print("outer else")
End If
' expect: nested
