// The workbench's Pascal fragment with stand-ins for the host names (see the host API tests for
// the real host variables and functions).
const
  Up = 1;
  Down = -1;
var
  Trend, SignalCount: integer;
  LotParam: string;
begin
  LotParam := 'Дх2';
  Trend := Up;
  SignalCount := 0;
  case Trend of
    Up:   print(clRed);       // expect: 255
    Down: print(clFuchsia);
  end;
  if Pos('х', LotParam) > 0 then
    print(1000 * StrToInt(Copy(LotParam, 3, 3)));   // expect: 2000
  try
    print(StrToInt(LotParam));
  except
    print('lot is not a number');   // expect: lot is not a number
  end;
  print('Всего сигналов: ' + IntToStr(SignalCount));   // expect: Всего сигналов: 0
end.
