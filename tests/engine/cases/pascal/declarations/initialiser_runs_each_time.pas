// An initialiser is an assignment that runs at every execution.
// runs: 3
var n: integer = 0;
begin
  Inc(n);
  print(n);
end.
// expect: 1
// expect: 1
// expect: 1
