function F(a: integer): integer;
begin
  Result := a;
end;
begin
  print(F('x'));
end.
// expect error line 6: Incompatible types
