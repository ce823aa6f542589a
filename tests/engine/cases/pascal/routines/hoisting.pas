// A routine can be called before its text.
procedure First;
begin
  print(Second(4));
end;

function Second(n: integer): integer;
begin
  Result := n * 2;
end;

begin
  First;   // expect: 8
end.
