// Пересечение средних со стопом
// Образец ТС для истории GBPUSD.txt: быстрая и медленная средние закрытия рисуются слоями 1 и 2;
// на пересечении позиция переворачивается, защитный стоп стоит в 80 пунктах от входа.
const
  FastCandles = 8;
  SlowCandles = 26;
  StopItems = 80;
var
  Fast, Slow, PrevFast, PrevSlow, Close: real;
  Lot, Cross: integer;
begin
  Close:= Get(_Close);
  if Num = MinCandle then
  begin
    Layers[1, lrWidth]:= 2;
    Layers[1, lrColor]:= clTeal;
    Layers[2, lrWidth]:= 2;
    Layers[2, lrColor]:= clMaroon;
  end;
  Fast:= Move(FastCandles);
  Slow:= Move(SlowCandles);
  Layers[1, lrRate]:= Fast;
  Layers[2, lrRate]:= Slow;
  if Fast > Slow then
    CandleColor:= clMoneyGreen;

  Cross:= 0;
  if Num > MinCandle + SlowCandles then
  begin
    if (PrevFast <= PrevSlow) and (Fast > Slow) then
      Cross:= 1
    else if (PrevFast >= PrevSlow) and (Fast < Slow) then
      Cross:= -1;
  end;
  if (Cross <> 0) and (Sign(OpenLot) <> Cross) then
  begin
    DeleteOrders;
    Lot:= LotValid(1000);
    SetLot:= Cross * Lot - OpenLot;
    SetOrder(AddItems(Close, -Cross * StopItems), -Cross * Lot, 0, 'Стоп');
  end;
  PrevFast:= Fast;
  PrevSlow:= Slow;
end.
[Config]
SyntaxType=PascalScript
LayersCount=5
