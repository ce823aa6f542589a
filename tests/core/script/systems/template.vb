' Имя новой ТС
' Шаблон торговой системы (BasicScript).
Dim Up = 1, Down = -1, Flat = 0, Open_Rate = 2
Dim High As Double, Low As Double
Dim Trend As Integer, SignalCount As Integer

Sub SetLayers
  Layers[1, lrRate] = Move
  Layers[1, lrWidth] = 2
  Layers[1, lrColor] = clTeal
  Layers[1, lrLineType] = psSolid
  Layers[1, lrDrawType] = 0
End Sub

Sub GetTrendState
  If Num = MinCandle Then
    Trend = Flat
    SignalCount = 0
  End If
  ConfirmTrendState
End Sub

Sub ConfirmTrendState
  Select Case Trend
    Case Flat:
    Case Up:
    Case Down:
  End Select
End Sub

SetLayers
High = Get(_High)
Low = Get(_Low)
GetTrendState

Select Case Trend
  Case Up: CandleColor = clRed
  Case Down: CandleColor = clFuchsia
End Select

If SetLot <> 0 Then
  If SetLot > 0 Then
    Layers[Open_Rate, lrRate] = Low
  Else
    Layers[Open_Rate, lrRate] = High
  End If
  Layers[Open_Rate, lrWidth] = 3
  Layers[Open_Rate, lrColor] = clLime
  Layers[Open_Rate, lrDrawType] = 1
  SignalCount = SignalCount + 1
End If

If SetLot <> 0 Then
  Try
    If Pos("х", LotParam) > 0 Then
      SetLot = SetLot * LotValid(Account * StrToInt(Copy(LotParam, 3, 3)))
    Else
      SetLot = SetLot * StrToInt(LotParam)
    End If
  Catch
    SetLot = 0
  End Try
End If

If SetLot <> 0 Then
  DeleteOrders
  SetLot = 0
End If

If Num = Cnt Then AddToLog("Всего сигналов: " & IntToStr(SignalCount))
