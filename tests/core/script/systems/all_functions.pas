// Все функции интерфейса
// Пересечение средних медианы (CrossMA) открывает позицию по закрытию свечи;
// защитный ордер S/L и ордер T/P взаимно отменяют друг друга (В/О/).
const
  FastCandles = 5;
  SlowCandles = 20;
  StopItems = 50;
  TakeItems = 100;
var
  Cross, Deals: integer;
  Top, Bottom, Level, Close, Stop, Take: real;
  Lot: integer;
  Msg: string;
begin
  Close:= Get(_Close);
  if Num = MinCandle then
  begin
    Deals:= 0;
    Layers[1, lrWidth]:= 2;
    Layers[1, lrColor]:= clTeal;
    Layers[1, lrLineType]:= psSolid;
    Layers[1, lrDrawType]:= 0;
    Layers[2, lrWidth]:= 1;
    Layers[2, lrColor]:= clBlue;
    Layers[2, lrLineType]:= psDot;
    Layers[2, lrDrawType]:= 0;
    Layers[3, lrWidth]:= 1;
    Layers[3, lrColor]:= clRed;
    Layers[3, lrLineType]:= psDot;
    Layers[3, lrDrawType]:= 0;
    if not USDIsBased(Currency_) then
      AddToLog('Пара ' + Currency_ + ', спред ' + IntToStr(ItemsBetween(Spread(Close), Close)) + 'п.');
  end;

  // Слои: средняя, границы канала, уровень 50% канала
  Top:= PriceChannel(SlowCandles, _High);
  Bottom:= PriceChannel(SlowCandles, _Low);
  Level:= Fibo(Bottom, Top, 0.5);
  Layers[1, lrRate]:= Move(FastCandles);
  Layers[2, lrRate]:= Top;
  Layers[3, lrRate]:= Bottom;
  Layers[4, lrRate]:= Level;
  Layers[4, lrDrawType]:= 1;

  // Белые свечи выше уровня канала окрашиваются
  if (Get(_Type) = _White) and (Close > Level) then
    CandleColor:= clLime;

  // Сообщение об изменении позиции (видно один раз)
  if PrevState <> '' then
  begin
    Inc(Deals);
    Msg:= PrevState + ' ' + FloatToStr(SimpleRoundTo(PrevItems, 0)) + 'п.';
    if OpenLot <> 0 then
      Msg:= Msg + ', маржин-колл ' + FloatToStr(SimpleRoundTo(GetMarginRate(Account, OpenRate, OpenLot), -4))
        + ', прибыль ' + FloatToStr(SimpleRoundTo(Profit(OpenRate, Close, OpenLot, Currency_), -2));
    AddToLog(Msg);
  end;

  // Вход по пересечению средних
  Cross:= CrossMA(FastCandles, SlowCandles);
  if (Cross <> 0) and (Sign(OpenLot) <> Cross) and not SingleCourse then
  begin
    DeleteOrders;
    Lot:= LotValid(TrimLot(10999));
    SetLot:= Cross * Lot - OpenLot;
    Stop:= AddItems(Close, -Cross * StopItems);
    Take:= AddItems(Close, Cross * TakeItems);
    SetOrder(Stop, -Cross * Lot, 0, 'В/О/2 ');
    SetOrder(Take, -Cross * Lot, 0, 'В/О/1 ');
  end;

  // Сопровождение: если стоп исполнен, убрать оставшиеся ордера
  if (OpenLot = 0) and (VarToStr(GetOrder(oState, 1)) = osExecuted) then
    DeleteOrders(2);

  // Вывод 100 долларов на каждой сотой свече при прибыли
  if (Num mod 100 = 0) and (Account > StartAccount + 100) then
    ChangeAccount(-100);

  // Недельный максимум для журнала
  if Num = MinCandle + 30 then
    AddToLog('Максимум недели ' + FloatToStr(GetPeriodCandle(Num, 'неделя', _High)));

  if Num = Cnt - 5 then
    SingleCourse_ON('Торговля остановлена, сделок ' + IntToStr(Deals));
end.
