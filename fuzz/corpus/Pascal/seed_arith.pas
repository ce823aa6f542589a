// Variant arithmetic and the division rules.
var v: Variant;
begin
  print(7 / 2);            // expect: 3.5
  print(6 / 3);            // expect: 2
  print(7 div 2);          // expect: 3
  print(-7 div 2);         // expect: -3
  print(-7 mod 2);         // expect: -1
  print(7 mod -2);         // expect: 1
  print(2147483647 + 1);   // expect: 2147483648
  print(1.5 + 2);          // expect: 3.5
  print(not 5);            // expect: -6
  print(5 and 3);          // expect: 1
  print(5 or 3);           // expect: 7
  print(5 xor 3);          // expect: 6
  print(1 shl 4);          // expect: 16
  print(256 shr 4);        // expect: 16
  v := '5';
  print(v + 1);            // expect: 6
  v := Null;
  print(v + 1);            // expect: Null
  print(True and False);   // expect: False
  print(True xor True);    // expect: False
end.
