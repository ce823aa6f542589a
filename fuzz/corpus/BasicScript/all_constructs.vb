Dim a[10], m[3, 4] As Double
Function F(ByVal x, ByRef y As Integer, z = 1) As Double
  If x > 1 Then
    Return F(x - 1) * x
  ElseIf x = 1 Then
    F = 1
  Else
    Exit Function
  End If
End Function
Sub P
  For i = 10 To 1 Step -2 : a[i \ 2] = i Mod 3 : Next i
  Do While i < 3 : i++ : Loop
  Do Until i >= 3
    i += 1
  Loop
  Do
    Exit Do
  Loop Until i > 5
  While i > 0
    i--
  Wend
End Sub
Select Case F(3)
  Case 1, 3..5: s = "a" & """b""" & #13#10
  Case 6 To 8
    s = 0xFF
  Case Else: s = Not 1 Or 2 Xor 3 And 4
End Select
Try
  x = StrToInt("x")
Catch
  x = 0
Finally
  y = 1
End Try
With sl
  Add(1)
End With
Set sl = New TStringList
Delete sl
h = AddressOf P
b = x In [1, 2..3]
If a Then b = 1 Else b = 2 : c = 3
x = 1 + _
  2 ' comment
REM remark
/\ block
comment /\
