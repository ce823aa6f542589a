// My system
#define Up 1
#define Down -1

double High, Low;
int Trend, SignalCount;

void SetLayers()
{
  Layers[1, lrRate] = Move();
  Layers[1][lrWidth] = 2;
  Layers[1, lrColor] = clTeal;
  Layers[1, lrLineType] = psSolid;
}

// With c left out, Twice(2, b) returns 2 * 5 = 10, and b is doubled in the caller.
int Twice(int a, double &b, int c = 5) { b = b * 2; return a * c; }

{
  SetLayers();
  High = Get(_High);
  Low = Get(_Low);
  // Globals outlive a run, so the counters start afresh at the first candle.
  if (Num == MinCandle) { Trend = 0; SignalCount = 0; }
  switch (Trend)
  {
    case Up:   CandleColor = clRed;
    case Down, 3..5: CandleColor = clFuchsia;
    default: { x = 1; break; }
  }
  // Only i = 0 and i = 2 reach the sum, adding 0 and 1.
  for (int i = 0; i < 3; i++) { if (i % 2 == 1) continue; SignalCount += i div 2; }
  do { i--; } while ((i > 0) && !(i == 7));
  if (Pos("х", LotParam) > 0)
    SetLot = LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
  try { SetLot = StrToInt(LotParam); } except { SetLot = 0; }
  try { s = "a\n\x41\"" + #13#10; } finally { delete sl; }
  sl = new TStringList; b = x in [1, 2..4]; h = 0xFF << 2 ^ 3;
  if (Num == Cnt) AddToLog("Всего сигналов: " + IntToStr(SignalCount));
}
