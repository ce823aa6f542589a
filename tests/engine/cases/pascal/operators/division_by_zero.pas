var a, b: integer;
begin
  a := 1; b := 0;
  print(a div b);
end.
// expect runtime error: Division by zero
