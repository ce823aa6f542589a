function Deep(n: integer): integer;
begin
  Result := Deep(n + 1);
end;
begin
  print(Deep(1));
end.
// expect runtime error: Stack overflow
