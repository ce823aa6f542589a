var sl: TStringList;
begin
  sl := TStringList.Create;
  print(sl[0]);
end.
// expect runtime error: List index out of bounds (0)
