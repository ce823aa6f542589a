// Round rounds upward (the workbench's rounding), with a 64-bit result.
begin
  print(Round(2.5));        // expect: 3
  print(Round(2.1));        // expect: 3
  print(Round(-2.5));       // expect: -2
  print(Round(-2.7));       // expect: -2
  print(Round(3));          // expect: 3
  print(Round(5000000000.5));  // expect: 5000000001
  print(Trunc(-2.7));       // expect: -2
  print(Int(2.7));          // expect: 2
  print(VarType(Int(2.7))); // expect: 5
  print(Frac(-2.5));        // expect: -0.5
  print(Abs(-3));           // expect: 3
  print(Sqrt(16));          // expect: 4
  print(FloatToStr(Pi));    // expect: 3.14159265358979
  print(Exp(0));            // expect: 1
  print(Ln(1));             // expect: 0
end.
