// Пересечение скользящих средних
// Позиция по направлению быстрой средней относительно медленной: пересечение закрывает позицию,
// на следующей свече открывается позиция в новом направлении.
var
  Wanted: integer;
begin
  if Move(Trunc(Fast)) > Move(Trunc(Slow)) then
    Wanted:= 10000
  else
    Wanted:= -10000;
  if Num > MinCandle + Slow then
  begin
    if OpenLot = 0 then
      SetLot:= Wanted
    else if OpenLot <> Wanted then
      SetLot:= -OpenLot;
  end;
end.
[Config]
SyntaxType=PascalScript
LayersCount=2
LoadCandles=0
[ForeignParams]
Fast=5, 1, 2, 11, 1, 2 // Быстрая средняя
Slow=20, 1, 12, 30, 2, 12 // Медленная средняя
