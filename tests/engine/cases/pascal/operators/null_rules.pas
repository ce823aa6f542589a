// Null equals only Null and is less than everything else; a Null condition is an error.
var v, w: Variant;
begin
  print(v = Null);    // expect: True
  print(v = 0);       // expect: False
  print(v < 0);       // expect: True
  w := Null;
  print(v = w);       // expect: True
  if v then print('never');
end.
// expect runtime error: Could not convert variant of type (Null) into type (Boolean)
