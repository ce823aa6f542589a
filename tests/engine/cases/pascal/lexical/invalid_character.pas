begin
  print(1 ? 2);
end.
// expect error line 2: Invalid character
