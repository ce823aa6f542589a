' Свечные коды и уровни
' Читает код свечи и его части, сигнал карты сигналов и близость к уровню
' дневного максимума; рисует пять слоев и окрашивает свечи по типу и телу.
Dim Code As Double, Body As Double, Up As Double, Down As Double, Signal As Double
Dim DayHigh As Double, DayLow As Double, Near As Double
Dim Count As Integer

If Num = MinCandle Then
  Count = 0
  Layers[1, lrWidth] = 1
  Layers[1, lrColor] = clNavy
  Layers[2, lrWidth] = 1
  Layers[2, lrColor] = clMaroon
  Layers[3, lrWidth] = 3
  Layers[3, lrColor] = clYellow
  Layers[3, lrDrawType] = 2
End If
Code = Get(_Code)
Body = Get(_Body)
Up = Get(_ShadowUp)
Down = Get(_ShadowDown)
Signal = Get(_Signal, 1, 0, 1)
DayHigh = GetPeriodCandle(Num, "день", _High)
DayLow = GetPeriodCandle(Num, "день", _Low)
Layers[1, lrRate] = DayHigh
Layers[2, lrRate] = DayLow
Near = Get(_Level, 1, 0, DayHigh, 10)
If Near > 0 Then Layers[3, lrRate] = Fibo(DayLow, DayHigh, 0.618)
Layers[5, lrRate] = Move(3, _Time)
If Body = _Large Then
  If Get(_Type) = _White Then
    CandleColor = clGreen
  Else
    CandleColor = clMaroon
  End If
ElseIf (Body = _Absent) And (Up = Down) Then
  CandleColor = clYellow
End If
If (Signal > 1) And (OpenLot <= 0) Then
  SetLot = 10000 - OpenLot
  Count = Count + 1
ElseIf (Signal < -1) And (OpenLot >= 0) Then
  SetLot = -10000 - OpenLot
  Count = Count + 1
End If
If Num = Cnt Then AddToLog("Код " + FloatToStr(Code) + ", сигналов " + IntToStr(Count))
