// The lines of a TStringList count as strings do: 200000 lines of about 60 characters
// (60 * 4 + 32 bytes each, 54 MB in all) pass the budget; a cleared list gives its lines back.
// memory: 8 MB
var sl: TStringList; i: integer;
begin
  sl := TStringList.Create;
  for i := 1 to 5 do begin
    while sl.Count < 10000 do sl.Add('a line of the list, number ' + IntToStr(sl.Count));
    sl.Clear;
  end;
  print('cleared');   // expect: cleared
  for i := 1 to 200000 do sl.Add('a line of the list, number ' + IntToStr(i));
end.
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
