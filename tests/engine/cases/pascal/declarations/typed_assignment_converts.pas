// A Variant stored into a typed variable is converted; real to integer rounds upward.
var i: integer; r: real; s: string; b: boolean; v: Variant;
begin
  v := 2.1;  i := v;  print(i);   // expect: 3
  v := -2.5; i := v;  print(i);   // expect: -2
  v := '42'; i := v;  print(i);   // expect: 42
  v := True; i := v;  print(i);   // expect: -1
  v := '1.25'; r := v; print(r);  // expect: 1.25
  v := 12;   s := v;  print(s);   // expect: 12
  v := 0;    b := v;  print(b);   // expect: False
  r := 3;    print(r / 2);        // expect: 1.5
end.
