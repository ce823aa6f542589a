// Имя новой ТС
// Шаблон торговой системы (JScript).
var Up = 1, Down = -1, Flat = 0, Open_Rate = 2;
var High, Low, Trend, SignalCount;

function SetLayers()
{
  Layers[1, lrRate] = Move();
  Layers[1, lrWidth] = 2;
  Layers[1, lrColor] = clTeal;
  Layers[1, lrLineType] = psSolid;
  Layers[1, lrDrawType] = 0;
}

function GetTrendState()
{
  if (Num == MinCandle)
  {
    Trend = Flat;
    SignalCount = 0;
  }
  ConfirmTrendState();
}

function ConfirmTrendState()
{
  switch (Trend)
  {
    case Flat: { }
    case Up: { }
    case Down: { }
  }
}

SetLayers();
High = Get(_High);
Low = Get(_Low);
GetTrendState();

switch (Trend)
{
  case Up: CandleColor = clRed;
  case Down: CandleColor = clFuchsia;
}

if (SetLot != 0)
{
  if (SetLot > 0)
    Layers[Open_Rate, lrRate] = Low;
  else
    Layers[Open_Rate, lrRate] = High;
  Layers[Open_Rate, lrWidth] = 3;
  Layers[Open_Rate, lrColor] = clLime;
  Layers[Open_Rate, lrDrawType] = 1;
  SignalCount++;
}

if (SetLot != 0)
{
  try
  {
    if (Pos("х", LotParam) > 0)
      SetLot = SetLot * LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
    else
      SetLot = SetLot * StrToInt(LotParam);
  }
  except
  {
    SetLot = 0;
  }
}

if (SetLot != 0)
{
  DeleteOrders();
  SetLot = 0;
}

if (Num == Cnt)
  AddToLog("Всего сигналов: " + IntToStr(SignalCount));
