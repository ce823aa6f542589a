' Все функции интерфейса
' Пересечение средних медианы (CrossMA) открывает позицию по закрытию свечи;
' защитный ордер S/L и ордер T/P взаимно отменяют друг друга (В/О/).
Dim FastCandles = 5, SlowCandles = 20, StopItems = 50, TakeItems = 100
Dim Cross As Integer, Deals As Integer
Dim Top As Double, Bottom As Double, Level As Double, Close As Double, Stop As Double, Take As Double
Dim Lot As Integer
Dim Msg As String

Close = Get(_Close)
If Num = MinCandle Then
  Deals = 0
  Layers[1, lrWidth] = 2
  Layers[1, lrColor] = clTeal
  Layers[1, lrLineType] = psSolid
  Layers[1, lrDrawType] = 0
  Layers[2, lrWidth] = 1
  Layers[2, lrColor] = clBlue
  Layers[2, lrLineType] = psDot
  Layers[2, lrDrawType] = 0
  Layers[3, lrWidth] = 1
  Layers[3, lrColor] = clRed
  Layers[3, lrLineType] = psDot
  Layers[3, lrDrawType] = 0
  If Not USDIsBased(Currency_) Then
    AddToLog("Пара " + Currency_ + ", спред " + IntToStr(ItemsBetween(Spread(Close), Close)) + "п.")
  End If
End If

Top = PriceChannel(SlowCandles, _High)
Bottom = PriceChannel(SlowCandles, _Low)
Level = Fibo(Bottom, Top, 0.5)
Layers[1, lrRate] = Move(FastCandles)
Layers[2, lrRate] = Top
Layers[3, lrRate] = Bottom
Layers[4, lrRate] = Level
Layers[4, lrDrawType] = 1

If (Get(_Type) = _White) And (Close > Level) Then CandleColor = clLime

If PrevState <> "" Then
  Deals = Deals + 1
  Msg = PrevState + " " + FloatToStr(SimpleRoundTo(PrevItems, 0)) + "п."
  If OpenLot <> 0 Then
    Msg = Msg + ", маржин-колл " + FloatToStr(SimpleRoundTo(GetMarginRate(Account, OpenRate, OpenLot), -4)) _
      + ", прибыль " + FloatToStr(SimpleRoundTo(Profit(OpenRate, Close, OpenLot, Currency_), -2))
  End If
  AddToLog(Msg)
End If

Cross = CrossMA(FastCandles, SlowCandles)
If (Cross <> 0) And (Sign(OpenLot) <> Cross) And Not SingleCourse Then
  DeleteOrders()
  Lot = LotValid(TrimLot(10999))
  SetLot = Cross * Lot - OpenLot
  Stop = AddItems(Close, -Cross * StopItems)
  Take = AddItems(Close, Cross * TakeItems)
  SetOrder(Stop, -Cross * Lot, 0, "В/О/2 ")
  SetOrder(Take, -Cross * Lot, 0, "В/О/1 ")
End If

If (OpenLot = 0) And (VarToStr(GetOrder(oState, 1)) = osExecuted) Then DeleteOrders(2)

If (Num Mod 100 = 0) And (Account > StartAccount + 100) Then ChangeAccount(-100)

If Num = MinCandle + 30 Then AddToLog("Максимум недели " + FloatToStr(GetPeriodCandle(Num, "неделя", _High)))

If Num = Cnt - 5 Then SingleCourse_ON("Торговля остановлена, сделок " + IntToStr(Deals))
