// Nested routines see the enclosing routine's parameters and locals.
function Outer(n: integer): integer;
var total: integer;
  procedure AddOne(k: integer);
  begin
    total := total + k + n;
  end;
begin
  total := 0;
  AddOne(1);
  AddOne(2);
  Result := total;
end;

begin
  print(Outer(10));   // expect: 23
end.
