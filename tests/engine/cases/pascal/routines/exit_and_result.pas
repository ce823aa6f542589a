function Sign2(x: integer): integer;
begin
  Result := 0;
  if x > 0 then begin Result := 1; exit; end;
  if x < 0 then Result := -1;
end;

function Named: integer;
begin
  Named := 7;   // assigning the function name sets Result
end;

function NothingSet: Variant;
begin
end;

begin
  print(Sign2(5));             // expect: 1
  print(Sign2(-5));            // expect: -1
  print(Named);                // expect: 7
  print(VarType(NothingSet));  // expect: 0
  exit;
  print('not reached');
end.
