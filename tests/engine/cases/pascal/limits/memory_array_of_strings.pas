// 100000 different strings of about 70 characters: each about 70 * 4 + 48 bytes, 33 MB in all.
// memory: 8 MB
var a: Variant; i: integer;
begin
  a := VarArrayCreate([0, 99999], varVariant);
  for i := 0 to 99999 do
    a[i] := 'line ' + IntToStr(i) + ' of a long list of strings, one for every element';
end.
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
