var v: Variant;
begin
  v := VarArrayCreate([1, 3, 1, 5], varVariant);
  v[2, 5] := 'x';
  print(v[2, 5]);      // expect: x
  print(Length(v));    // expect: 3
end.
