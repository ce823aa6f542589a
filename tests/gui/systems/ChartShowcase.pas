// Система для проверки графика: три слоя (быстрая средняя линией, медленная пунктиром, черточки
// над максимумами), связанные ордера (вход по стопу, защитный стоп и цель, ожидающие исполнения
// входа и отменяющие друг друга) и сделки.
const
  EntryItems = 15;
  StopItems = 25;
  TargetItems = 40;
var
  Close, High: real;
  Lot: integer;
begin
  Close:= Get(_Close);
  High:= Get(_High);
  Layers[1, lrRate]:= Move(10);
  Layers[1, lrWidth]:= 2;
  Layers[1, lrColor]:= clTeal;
  Layers[2, lrRate]:= Move(30);
  Layers[2, lrWidth]:= 1;
  Layers[2, lrColor]:= clMaroon;
  Layers[2, lrLineType]:= psDot;
  if Num mod 3 = 0 then
  begin
    Layers[3, lrRate]:= AddItems(High, 10);
    Layers[3, lrWidth]:= 2;
    Layers[3, lrColor]:= clPurple;
    Layers[3, lrDrawType]:= 2;
  end
  else
    Layers[3, lrRate]:= 0;
  if (OpenLot = 0) and (Num mod 12 = 0) then
  begin
    DeleteOrders;
    Lot:= LotValid(10000);
    if Move(10) > Move(30) then
    begin
      SetOrder(AddItems(Close, EntryItems), Lot, 0, '', 1);
      SetOrder(AddItems(Close, EntryItems - StopItems), -Lot, 0, 'П/И/1 В/О/3 ', 2);
      SetOrder(AddItems(Close, EntryItems + TargetItems), -Lot, 0, 'П/И/1 В/О/2 ', 3);
    end
    else
    begin
      SetOrder(AddItems(Close, -EntryItems), -Lot, 0, '', 1);
      SetOrder(AddItems(Close, StopItems - EntryItems), Lot, 0, 'П/И/1 В/О/3 ', 2);
      SetOrder(AddItems(Close, -EntryItems - TargetItems), Lot, 0, 'П/И/1 В/О/2 ', 3);
    end;
  end;
end.
[Config]
SyntaxType=PascalScript
LayersCount=5
