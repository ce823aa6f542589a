begin
  print(Sqrt(-1));
end.
// expect runtime error: Invalid floating point operation
