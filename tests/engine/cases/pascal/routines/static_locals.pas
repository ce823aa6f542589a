// A local without an initialiser keeps its value from the previous call (one storage per routine).
function Counter: integer;
var calls: integer;
begin
  calls := calls + 1;
  Result := calls;
end;

begin
  print(Counter);   // expect: 1
  print(Counter);   // expect: 2
end.
