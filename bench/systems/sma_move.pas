// SMA 10/30 reversal system through Move.
const
  Lot = 10000;
var
  Fast, Slow, PrevFast, PrevSlow: real;
begin
  Fast:= Move(10, _Close);
  Slow:= Move(30, _Close);
  if Num > MinCandle + 30 then
  begin
    if (PrevFast <= PrevSlow) and (Fast > Slow) and (OpenLot <= 0) then
      SetLot:= Lot - OpenLot
    else if (PrevFast >= PrevSlow) and (Fast < Slow) and (OpenLot >= 0) then
      SetLot:= -Lot - OpenLot;
  end;
  PrevFast:= Fast;
  PrevSlow:= Slow;
end.
