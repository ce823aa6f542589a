// Частые сделки со слоями: позиция переворачивается каждые 10 свечей, защитный стоп в 30 пунктах;
// слои 1-3 рисуют быструю и медленную средние и закрытие.
const
  Every = 10;
  StopItems = 30;
var
  Close: real;
  Lot, Side: integer;
begin
  Close:= Get(_Close);
  if Num = MinCandle then
  begin
    Layers[1, lrWidth]:= 1;
    Layers[1, lrColor]:= clTeal;
    Layers[2, lrWidth]:= 2;
    Layers[2, lrColor]:= clMaroon;
    Layers[3, lrWidth]:= 1;
    Layers[3, lrColor]:= clNavy;
  end;
  Layers[1, lrRate]:= Move(5);
  Layers[2, lrRate]:= Move(20);
  Layers[3, lrRate]:= Close;
  if Num mod Every = 0 then
  begin
    if OpenLot > 0 then Side:= -1 else Side:= 1;
    DeleteOrders;
    Lot:= LotValid(1000);
    SetLot:= Side * Lot - OpenLot;
    SetOrder(AddItems(Close, -Side * StopItems), -Side * Lot, 0, 'Стоп');
  end;
end.
[Config]
SyntaxType=PascalScript
LayersCount=5
