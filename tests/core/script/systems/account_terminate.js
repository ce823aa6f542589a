// Счет, отключение торговли и прерывание
// Покупка на белой свече после двух черных, закрытие через три свечи;
// пополнение счета при просадке, отключение торговли и прерывание по условиям.
var Held;

if (Num == MinCandle)
  Held = 0;
if (OpenLot != 0)
{
  Held++;
  if (Held >= 3)
    SetLot = -OpenLot;
}
else if ((Num > MinCandle + 2) && (Get(_Type) == _White) && (Get(_Type, 1, Num - 1) == _Black)
  && (Get(_Type, 1, Num - 2) == _Black))
{
  Held = 0;
  SetLot = 20000;
}
if (Account < StartAccount - 50)
  ChangeAccount(StartAccount - Account);
if (PipsProfit < -150)
  SingleCourse_ON("Просадка больше 150п.");
if (Num == MinCandle + 400)
{
  AddToLog("Итог " + FloatToStr(SimpleRoundTo(USDProfit)) + "$ на " + IntToStr(Num));
  Terminate = true;
}
