// Strings and arrays that are given up give their bytes back: 200 arrays of 100000 elements
// (1.6 MB each, 320 MB in all) are made, only the last few of them alive at any time.
// memory: 8 MB
var a: Variant; s: string; i, j: integer;
begin
  for i := 1 to 200 do begin
    a := VarArrayCreate([0, 99999], varVariant);
    s := '';
    for j := 1 to 100 do s := s + 'abcdefghij';
    a[0] := s;
  end;
  print(Length(a[0]));   // expect: 1000
end.
