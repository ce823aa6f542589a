// Счет, отключение торговли и прерывание
// Покупка на белой свече после двух черных, закрытие через три свечи;
// пополнение счета при просадке, отключение торговли и прерывание по условиям.
var
  Held: integer;
begin
  if Num = MinCandle then
    Held:= 0;
  if OpenLot <> 0 then
  begin
    Inc(Held);
    if Held >= 3 then
      SetLot:= -OpenLot;
  end
  else if (Num > MinCandle + 2) and (Get(_Type) = _White) and (Get(_Type, 1, Num - 1) = _Black)
    and (Get(_Type, 1, Num - 2) = _Black) then
  begin
    Held:= 0;
    SetLot:= 20000;
  end;
  if Account < StartAccount - 50 then
    ChangeAccount(StartAccount - Account);
  if PipsProfit < -150 then
    SingleCourse_ON('Просадка больше 150п.');
  if Num = MinCandle + 400 then
  begin
    AddToLog('Итог ' + FloatToStr(SimpleRoundTo(USDProfit)) + '$ на ' + IntToStr(Num));
    Terminate:= True;
  end;
end.
