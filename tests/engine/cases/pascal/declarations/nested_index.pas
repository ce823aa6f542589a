// a[i][j] on a two-dimensional array means a[i, j]; on an array of arrays it indexes the element.
var m: array[1..2, 1..3] of integer; v: Variant;
begin
  m[2][3] := 23;
  print(m[2, 3]);      // expect: 23
  print(m[2][3]);      // expect: 23
  v := VarArrayCreate([0, 1], varVariant);
  v[1] := VarArrayCreate([0, 2], varVariant);
  v[1][2] := 'inner';
  print(v[1][2]);      // expect: inner
  print(v[1, 2]);      // expect: inner
end.
