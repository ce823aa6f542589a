// Assigning an array copies it.
var a, b: array[0..1] of integer;
begin
  a[0] := 1;
  b := a;
  b[0] := 2;
  print(a[0]);   // expect: 1
  print(b[0]);   // expect: 2
end.
