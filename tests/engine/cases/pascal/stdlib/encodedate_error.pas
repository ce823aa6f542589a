begin
  print(EncodeDate(2006, 2, 30));
end.
// expect runtime error: invalid argument to date encode
