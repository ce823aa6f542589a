var n: integer; r: real;
begin
  n := 3; r := 1.23456;
  print(Format('%d lots at %.4f', [n, r]));   // expect: 3 lots at 1.2346
  print(Format('%5d|%-5d|', [42, 42]));       // expect:    42|42   |
  print(Format('%s=%x', ['k', 255]));         // expect: k=FF
  print(Format('%.2e', [1234.5]));            // expect: 1.2E+003
  print(Format('100%%', [0]));                // expect: 100%
  print(FormatFloat('0.00', 2.675));          // expect: 2.68
  print(FormatFloat('0.##', 1.5));            // expect: 1.5
  print(FormatFloat('0.0000##', 1.23));       // expect: 1.2300
  print(FormatFloat('#,##0.00', 1234567.891)); // expect: 1,234,567.89
  print(FormatFloat('0', -0.4));              // expect: 0
  print(FormatFloat('0.00E+00', 1234.5));     // expect: 1.23E+03
  print(FormatFloat('0.0;(0.0)', -1.25));     // expect: (1.3)
end.
