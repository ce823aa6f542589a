// Globals keep their values from run to run.
// runs: 3
var n: integer;
begin
  Inc(n);
  print(n);
end.
// expect: 1
// expect: 2
// expect: 3
