// TStringList: the one library class; Strings[i] is its default property, counted from 0.
var sl: TStringList; i: integer;
begin
  sl := TStringList.Create;
  sl.Add('beta');
  sl.Add('alpha');
  print(sl.Count);          // expect: 2
  print(sl[0]);             // expect: beta
  sl.Strings[1] := 'gamma';
  print(sl.Strings[1]);     // expect: gamma
  sl.Sort;
  print(sl.CommaText);      // expect: beta,gamma
  print(sl.IndexOf('GAMMA'));   // expect: 1
  sl.Insert(0, 'first');
  sl.Delete(1);
  for i := 0 to sl.Count - 1 do print(sl[i]);
  // expect: first
  // expect: gamma
  with sl do begin
    Add('third');
    print(Count);           // expect: 3
  end;
  print(sl is TStringList); // expect: True
  print(sl = nil);          // expect: False
  sl.Text := 'x' + #13#10 + 'y';
  print(sl.Count);          // expect: 2
  sl.Free;
end.
