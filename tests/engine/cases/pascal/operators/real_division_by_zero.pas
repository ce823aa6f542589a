var a: real;
begin
  a := 0;
  print(1 / a);
end.
// expect runtime error: Floating point division by zero
