begin
  print(True + 1);
end.
// expect error line 2: Incompatible types
