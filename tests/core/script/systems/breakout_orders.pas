// Пробой канала отложенными ордерами
// Каждую свечу без позиции ставит стоп-ордера на покупку выше и на продажу ниже
// канала 10 свечей; к каждому привязаны (П/И/) взаимно отменяемые (В/О/)
// ордера фиксации прибыли и защитный стоп.
const
  Candles = 10;
var
  Top, Bottom: real;
  Placed: boolean;
begin
  Top:= PriceChannel(Candles, _High);
  Bottom:= PriceChannel(Candles, _Low);
  if (Top = 0) or (OpenLot <> 0) then
    exit;
  if VarToStr(GetOrder(oState, 1)) <> osActive then
  begin
    DeleteOrders(0);
    Placed:= SetOrder(AddItems(Top, 5), 10000, 0, 'В/О/2 ');
    if Placed then
      Placed:= SetOrder(AddItems(Bottom, -5), -10000, 0, 'В/О/1 ');
    if Placed then
    begin
      SetOrder(AddItems(Top, 80), -10000, 0, 'П/И/1 В/О/5 профит');
      SetOrder(AddItems(Bottom, -80), 10000, 0, 'П/И/2 В/О/6 профит');
      SetOrder(AddItems(Top, -40), -10000, 0, 'П/И/1 В/О/3 стоп');
      SetOrder(AddItems(Bottom, 40), 10000, 0, 'П/И/2 В/О/4 стоп');
    end
    else
      DeleteOrders(0);  // пара не выставлена: повторить на следующей свече
  end
  else
  begin
    // Передвинуть ожидающие ордера за каналом
    SetOrder(AddItems(Top, 5), 10000, 0, 'В/О/2 ', 1);
    SetOrder(AddItems(Bottom, -5), -10000, 0, 'В/О/1 ', 2);
  end;
end.
