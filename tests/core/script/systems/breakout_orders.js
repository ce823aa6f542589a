// Пробой канала отложенными ордерами
// Каждую свечу без позиции ставит стоп-ордера на покупку выше и на продажу ниже
// канала 10 свечей; к каждому привязан (П/И/) ордер фиксации прибыли.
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
    SetOrder(AddItems(Top, 80), -10000, 0, "П/И/1 профит");
    SetOrder(AddItems(Bottom, -80), 10000, 0, "П/И/2 профит");
  }
}
else
{
  SetOrder(AddItems(Top, 5), 10000, 0, "В/О/2 ", 1);
  SetOrder(AddItems(Bottom, -5), -10000, 0, "В/О/1 ", 2);
}
