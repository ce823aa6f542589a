var sl: TStringList;
begin
  sl := TStringList.Create;
  sl.Explode;
end.
// expect runtime error: Class TStringList has no member 'EXPLODE'
