// A numeric text in a Variant takes part in arithmetic as a number (Delphi's documented example).
var v: Variant;
begin
  v := '1000';
  print(v + 1 + 1234.5678);   // expect: 2235.5678
  v := '2.5';
  print(v * 2);               // expect: 5
  print(v > 2);               // expect: True
end.
