// A parameter declared integer holds what the caller passed (no conversion on calls).
function Show(a: integer): Variant;
begin
  Result := a;
end;
var v: Variant;
begin
  v := 2.7;
  print(Show(v));   // expect: 2.7
end.
