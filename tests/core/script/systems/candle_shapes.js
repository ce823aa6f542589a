// Свечные коды и уровни
// Читает код свечи и его части, сигнал карты сигналов и близость к уровню
// дневного максимума; рисует пять слоев и окрашивает свечи по типу и телу.
var Code, Body, Up, Down, Signal, DayHigh, DayLow, Near, Count;

if (Num == MinCandle)
{
  Count = 0;
  Layers[1, lrWidth] = 1;
  Layers[1, lrColor] = clNavy;
  Layers[2, lrWidth] = 1;
  Layers[2, lrColor] = clMaroon;
  Layers[3, lrWidth] = 3;
  Layers[3, lrColor] = clYellow;
  Layers[3, lrDrawType] = 2;
}
Code = Get(_Code);
Body = Get(_Body);
Up = Get(_ShadowUp);
Down = Get(_ShadowDown);
Signal = Get(_Signal, 1, 0, 1);
DayHigh = GetPeriodCandle(Num, "день", _High);
DayLow = GetPeriodCandle(Num, "день", _Low);
Layers[1, lrRate] = DayHigh;
Layers[2, lrRate] = DayLow;
Near = Get(_Level, 1, 0, DayHigh, 10);
if (Near > 0)
  Layers[3, lrRate] = Fibo(DayLow, DayHigh, 0.618);
Layers[5, lrRate] = Move(3, _Time);
if (Body == _Large)
{
  if (Get(_Type) == _White) CandleColor = clGreen; else CandleColor = clMaroon;
}
else if ((Body == _Absent) && (Up == Down))
  CandleColor = clYellow;
if ((Signal > 1) && (OpenLot <= 0))
{
  SetLot = 10000 - OpenLot;
  Count++;
}
else if ((Signal < -1) && (OpenLot >= 0))
{
  SetLot = -10000 - OpenLot;
  Count++;
}
if (Num == Cnt)
  AddToLog("Код " + FloatToStr(Code) + ", сигналов " + IntToStr(Count));
