// (1 < 2) < 3 compares a boolean with an integer.
begin
  print(1 < 2 < 3);
end.
// expect error line 3: Incompatible types
