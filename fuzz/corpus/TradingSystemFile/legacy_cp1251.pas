// Пересечение средних
var
  Fast: real;
begin
  Fast:= Move(MAPeriod);
  AddToLog('Средняя: ' + FloatToStr(Fast));
end.
[Config]
SyntaxType=PascalScript
LayersCount=3
Code_Absent=15
Code_Small=45
Code_Average=85
Code_Candles=12
Code_Mode=1
LoadCandles=500
[ForeignParams]
MAPeriod=5, 1, 1, 10, 1, 3 // Период средней
Level=0.5, 0, 0.1, 0.9, 0.2, 0.1 // Уровень входа
