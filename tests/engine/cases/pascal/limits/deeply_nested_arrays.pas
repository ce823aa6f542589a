// Half a million arrays, each inside the next, are made and freed without running out of stack.
var a, b: Variant; i: integer;
begin
  a := VarArrayCreate([0, 0], varVariant);
  for i := 1 to 500000 do begin
    b := VarArrayCreate([0, 0], varVariant);
    b[0] := a;
    a := b;
  end;
  print(VarType(a[0][0][0]) = varArray + varVariant);   // expect: True
  a := 0;
  b := 0;
  print('freed');   // expect: freed
end.
