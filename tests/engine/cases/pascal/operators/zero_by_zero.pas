var a: real;
begin
  a := 0;
  print(a / a);
end.
// expect runtime error: Invalid floating point operation
