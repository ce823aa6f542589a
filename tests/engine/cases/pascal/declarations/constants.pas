const
  Up = 1;
  Down = -1;
  Name = 'trend';
  Half = 1 / 2;
  Big = Up + 10 * 2;
begin
  print(Up);     // expect: 1
  print(Down);   // expect: -1
  print(Name);   // expect: trend
  print(Half);   // expect: 0.5
  print(Big);    // expect: 21
end.
