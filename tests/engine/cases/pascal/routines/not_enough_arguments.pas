function F(a, b: integer): integer;
begin
  Result := a + b;
end;
begin
  print(F(1));
end.
// expect error line 6: Not enough actual parameters
