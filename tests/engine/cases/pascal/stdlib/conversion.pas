begin
  print(IntToStr(-42));           // expect: -42
  print(FloatToStr(1.5));         // expect: 1.5
  print(FloatToStr(0.1 + 0.2));   // expect: 0.3
  print(FloatToStr(1E20));        // expect: 1E20
  print(FloatToStr(1.5E-7));      // expect: 1.5E-7
  print(FloatToStr(100000));      // expect: 100000
  print(StrToInt(' 12'));         // expect: 12
  print(StrToInt('$FF'));         // expect: 255
  print(StrToFloat(' 2.5e1 '));   // expect: 25
  print(VarToStr(Null) = '');     // expect: True
  print(VarToStr(True));          // expect: True
  print(BoolToStr(True));         // expect: -1
  print(StrToBool('false'));      // expect: False
  print(ValidInt('12x'));         // expect: False
  print(ValidFloat('1.5'));       // expect: True
end.
