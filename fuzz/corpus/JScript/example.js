// My system
var Up = 1, Down = -1;
var High, Low, Trend, SignalCount;
var m[3, 4];

function SetLayers()
{
  Layers[1, lrRate] = Move();
  Layers[1, lrWidth] = 2;
  Layers[1, lrColor] = clTeal;
  Layers[1, lrLineType] = psSolid;
}

function Swap(&a, &b) { var t = a; a = b; b = t; return t; }

SetLayers();
High = Get(_High);
Low = Get(_Low);
if (Num == MinCandle) { Trend = 0; SignalCount = 0; }
switch (Trend)
{
  case Up:   CandleColor = clRed;
  case Down: CandleColor = clFuchsia;
  default: x = 1
}
for (var i = 0; i < 3; i++) { if ((i % 2) == 1) continue; SignalCount += i div 2 }
do i-- while (i > 0)
with (sl) Add("x");
if (Pos("х", LotParam) > 0)
  SetLot = LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
try
{
  SetLot = StrToInt(LotParam);
}
except
{
  SetLot = 0;
}
import "lib.js"
if (Num == Cnt) AddToLog("Всего сигналов: " + IntToStr(SignalCount));
