// Пересечение скользящих средних
// Две средние закрытия (5 и 20 свечей); на пересечении позиция переворачивается.
#define FastCandles 5
#define SlowCandles 20
#define Lot 10000

double Fast, Slow, PrevFast, PrevSlow;

{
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
}
