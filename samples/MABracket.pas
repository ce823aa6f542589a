// Пересечение скользящих средних с ордерами входа и выхода
// Пока позиции нет, на каждой свече ставится ордер входа по направлению быстрой средней
// относительно медленной: стоп на покупку на 10 пунктов выше максимума свечи или стоп на
// продажу на 10 пунктов ниже минимума. К нему привязаны (П/И/1) взаимно отменяемые (В/О/)
// фиксация прибыли и защитный стоп; они становятся активными, когда ордер входа исполнен,
// и могут исполниться на той же свече.
const
  Take = 200;
  Stop = 40;
var
  Entry: real;
  Lot, Side: integer;
begin
  if (Num <= MinCandle + Slow) or (OpenLot <> 0) then
    exit;
  DeleteOrders(0);
  if Move(Trunc(Fast)) > Move(Trunc(Slow)) then
  begin
    Side:= 1;
    Entry:= AddItems(Get(_High), 10);
  end
  else
  begin
    Side:= -1;
    Entry:= AddItems(Get(_Low), -10);
  end;
  Lot:= Side * 10000;
  if SetOrder(Entry, Lot, 0, '') then
  begin
    SetOrder(AddItems(Entry, Side * Take), -Lot, 0, 'П/И/1 В/О/3 ');
    SetOrder(AddItems(Entry, -Side * Stop), -Lot, 0, 'П/И/1 В/О/2 ');
  end;
end.
[Config]
SyntaxType=PascalScript
LayersCount=0
LoadCandles=0
[ForeignParams]
Fast=15, 1, 5, 25, 5, 5 // Быстрая средняя, свечей
Slow=75, 1, 50, 150, 25, 50 // Медленная средняя, свечей
