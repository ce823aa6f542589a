// The decimal separator is always '.'.
begin
  print(StrToFloat('1,5'));
end.
// expect runtime error: '1,5' is not a valid floating point value
