var
  a: array[0..9] of real;
  m: array[1..3, 1..5] of integer;
  b: array[10] of string;
  i, j: integer;
begin
  for i := 0 to 9 do a[i] := i * 1.5;
  print(a[9]);                 // expect: 13.5
  for i := 1 to 3 do
    for j := 1 to 5 do
      m[i, j] := i * 10 + j;
  print(m[2, 4]);              // expect: 24
  b[9] := 'last';
  print(b[9]);                 // expect: last
  print(Length(b));            // expect: 10
end.
