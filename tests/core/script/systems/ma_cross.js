// Пересечение скользящих средних
// Две средние закрытия (5 и 20 свечей); на пересечении позиция переворачивается.
var FastCandles = 5, SlowCandles = 20, Lot = 10000;
var Fast, Slow, PrevFast, PrevSlow;

Fast = Move(FastCandles);
Slow = Move(SlowCandles);
if (Num > MinCandle + SlowCandles)
{
  if ((PrevFast <= PrevSlow) && (Fast > Slow) && (OpenLot <= 0))
    SetLot = Lot - OpenLot;
  else if ((PrevFast >= PrevSlow) && (Fast < Slow) && (OpenLot >= 0))
    SetLot = -Lot - OpenLot;
}
PrevFast = Fast;
PrevSlow = Slow;
