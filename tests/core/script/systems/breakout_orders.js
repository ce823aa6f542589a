// Пробой канала отложенными ордерами
// Каждую свечу без позиции ставит стоп-ордера на покупку выше и на продажу ниже
// канала 10 свечей; к каждому привязаны (П/И/) взаимно отменяемые (В/О/)
// ордера фиксации прибыли и защитный стоп.
var Candles = 10;
var Top, Bottom, Placed;

Top = PriceChannel(Candles, _High);
Bottom = PriceChannel(Candles, _Low);
if ((Top == 0) || (OpenLot != 0))
  return;
if (VarToStr(GetOrder(oState, 1)) != osActive)
{
  DeleteOrders(0);
  Placed = SetOrder(AddItems(Top, 5), 10000, 0, "В/О/2 ");
  if (Placed)
    Placed = SetOrder(AddItems(Bottom, -5), -10000, 0, "В/О/1 ");
  if (Placed)
  {
    SetOrder(AddItems(Top, 80), -10000, 0, "П/И/1 В/О/5 профит");
    SetOrder(AddItems(Bottom, -80), 10000, 0, "П/И/2 В/О/6 профит");
    SetOrder(AddItems(Top, -40), -10000, 0, "П/И/1 В/О/3 стоп");
    SetOrder(AddItems(Bottom, 40), 10000, 0, "П/И/2 В/О/4 стоп");
  }
  else
    DeleteOrders(0);
}
else
{
  SetOrder(AddItems(Top, 5), 10000, 0, "В/О/2 ", 1);
  SetOrder(AddItems(Bottom, -5), -10000, 0, "В/О/1 ", 2);
}
