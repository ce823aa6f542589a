// SMA 10/30 reversal system with its own running sums of the closes.
const
  FastN = 10;
  SlowN = 30;
  Lot = 10000;
var
  Closes: array[0..29] of real;
  FastSum, SlowSum, Fast, Slow, PrevFast, PrevSlow, C: real;
  Seen: integer;
begin
  C:= Get(_Close);
  FastSum:= FastSum + C;
  SlowSum:= SlowSum + C;
  if Seen >= FastN then
    FastSum:= FastSum - Closes[(Seen - FastN) mod SlowN];
  if Seen >= SlowN then
    SlowSum:= SlowSum - Closes[Seen mod SlowN];
  Closes[Seen mod SlowN]:= C;
  Seen:= Seen + 1;
  if Seen >= SlowN then
  begin
    Fast:= FastSum / FastN;
    Slow:= SlowSum / SlowN;
    if Seen > SlowN then
    begin
      if (PrevFast <= PrevSlow) and (Fast > Slow) and (OpenLot <= 0) then
        SetLot:= Lot - OpenLot
      else if (PrevFast >= PrevSlow) and (Fast < Slow) and (OpenLot >= 0) then
        SetLot:= -Lot - OpenLot;
    end;
    PrevFast:= Fast;
    PrevSlow:= Slow;
  end;
end.
