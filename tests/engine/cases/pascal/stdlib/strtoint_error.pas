begin
  print(StrToInt('abc'));
end.
// expect runtime error: 'abc' is not a valid integer value
