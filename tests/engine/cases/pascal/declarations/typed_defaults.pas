// Fresh variables: integer and real 0, boolean False, string '', Variant Null, array elements Empty.
var
  i: integer; r: real; b: boolean; s: string; v: Variant;
  a: array[0..2] of integer;
begin
  print(i);               // expect: 0
  print(r);               // expect: 0
  print(b);               // expect: False
  print('[' + s + ']');   // expect: []
  print(v);               // expect: Null
  print(VarType(a[1]));   // expect: 0
end.
