// Все функции интерфейса
// Пересечение средних медианы (CrossMA) открывает позицию по закрытию свечи;
// защитный ордер S/L и ордер T/P взаимно отменяют друг друга (В/О/).
#define FastCandles 5
#define SlowCandles 20
#define StopItems 50
#define TakeItems 100

int Cross, Deals;
double Top, Bottom, Level, Close, Stop, Take;
int Lot;
String Msg;

{
  Close = Get(_Close);
  if (Num == MinCandle)
  {
    // Deals must keep its value from candle to candle, so it is zeroed only on the first one,
    // together with the layer styles that need setting once.
    Deals = 0;
    Layers[1, lrWidth] = 2;
    Layers[1, lrColor] = clTeal;
    Layers[1, lrLineType] = psSolid;
    Layers[1, lrDrawType] = 0;
    Layers[2, lrWidth] = 1;
    Layers[2, lrColor] = clBlue;
    Layers[2, lrLineType] = psDot;
    Layers[2, lrDrawType] = 0;
    Layers[3, lrWidth] = 1;
    Layers[3, lrColor] = clRed;
    Layers[3, lrLineType] = psDot;
    Layers[3, lrDrawType] = 0;
    if (!USDIsBased(Currency_))
      AddToLog("Пара " + Currency_ + ", спред " + IntToStr(ItemsBetween(Spread(Close), Close)) + "п.");
  }

  Top = PriceChannel(SlowCandles, _High);
  Bottom = PriceChannel(SlowCandles, _Low);
  // A ratio of 0.5 puts the level midway between the channel borders: 1.10 and 1.20 give 1.15.
  Level = Fibo(Bottom, Top, 0.5);
  Layers[1, lrRate] = Move(FastCandles);
  Layers[2, lrRate] = Top;
  Layers[3, lrRate] = Bottom;
  Layers[4, lrRate] = Level;
  Layers[4, lrDrawType] = 1;

  if ((Get(_Type) == _White) && (Close > Level))
    CandleColor = clLime;

  if (PrevState != "")
  {
    Deals++;
    Msg = PrevState + " " + FloatToStr(SimpleRoundTo(PrevItems, 0)) + "п.";
    if (OpenLot != 0)
      Msg = Msg + ", маржин-колл " + FloatToStr(SimpleRoundTo(GetMarginRate(Account, OpenRate, OpenLot), -4))
        + ", прибыль " + FloatToStr(SimpleRoundTo(Profit(OpenRate, Close, OpenLot, Currency_), -2));
    AddToLog(Msg);
  }

  Cross = CrossMA(FastCandles, SlowCandles);
  // A flat position has sign 0 and passes for either direction, while a signal matching the held
  // side is ignored.
  if ((Cross != 0) && (Sign(OpenLot) != Cross) && !SingleCourse)
  {
    // The old pair goes first, or its orders would stay alongside the new ones.
    DeleteOrders();
    Lot = LotValid(TrimLot(10999));
    // The difference from the held lot reverses in one step: from -1000 to a target of +1000 it is
    // 2000.
    SetLot = Cross * Lot - OpenLot;
    Stop = AddItems(Close, -Cross * StopItems);
    Take = AddItems(Close, Cross * TakeItems);
    SetOrder(Stop, -Cross * Lot, 0, "В/О/2 ");
    SetOrder(Take, -Cross * Lot, 0, "В/О/1 ");
  }

  if ((OpenLot == 0) && (VarToStr(GetOrder(oState, 1)) == osExecuted))
    DeleteOrders(2);

  // The strict margin keeps the balance above StartAccount: 10150 from a start of 10000 becomes
  // 10050, while exactly 10100 is left alone.
  if ((Num % 100 == 0) && (Account > StartAccount + 100))
    ChangeAccount(-100);

  if (Num == MinCandle + 30)
    AddToLog("Максимум недели " + FloatToStr(GetPeriodCandle(Num, "неделя", _High)));

  // Standing below the entry block, this still lets a crossing on the same candle trade.
  if (Num == Cnt - 5)
    SingleCourse_ON("Торговля остановлена, сделок " + IntToStr(Deals));
}
