var i: integer; v: Variant;
begin
  i := 1;
  Inc(i);       print(i);   // expect: 2
  Inc(i, 10);   print(i);   // expect: 12
  Dec(i, 2);    print(i);   // expect: 10
  v := 5;
  Inc(v);       print(v);   // expect: 6
end.
