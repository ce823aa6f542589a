// Changing the loop variable in the body does not change the number of iterations.
var i, count: integer;
begin
  count := 0;
  for i := 1 to 3 do begin
    i := 100;
    count := count + 1;
  end;
  print(count);   // expect: 3
end.
