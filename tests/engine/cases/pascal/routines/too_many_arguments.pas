function F(a: integer): integer;
begin
  Result := a;
end;
begin
  print(F(1, 2));
end.
// expect error line 6: Too many actual parameters
