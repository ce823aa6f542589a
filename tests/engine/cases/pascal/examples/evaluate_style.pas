// Text built from numbers through the conversion routines.
var Lot: integer; Rate: real;
begin
  Lot := 10000; Rate := 1.23456;
  print('Lot ' + IntToStr(Lot) + ' at ' + FormatFloat('0.0000', Rate));   // expect: Lot 10000 at 1.2346
end.
