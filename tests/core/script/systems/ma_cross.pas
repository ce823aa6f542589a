// Пересечение скользящих средних
// Две средние закрытия (5 и 20 свечей); на пересечении позиция переворачивается.
const
  FastCandles = 5;
  SlowCandles = 20;
  Lot = 10000;
var
  Fast, Slow, PrevFast, PrevSlow: real;
begin
  Fast:= Move(FastCandles);
  Slow:= Move(SlowCandles);
  if Num > MinCandle + SlowCandles then
  begin
    if (PrevFast <= PrevSlow) and (Fast > Slow) and (OpenLot <= 0) then
      SetLot:= Lot - OpenLot
    else if (PrevFast >= PrevSlow) and (Fast < Slow) and (OpenLot >= 0) then
      SetLot:= -Lot - OpenLot;
  end;
  PrevFast:= Fast;
  PrevSlow:= Slow;
end.
