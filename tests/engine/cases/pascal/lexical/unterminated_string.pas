begin
  print('abc);
end.
// expect error line 2: Unterminated string
