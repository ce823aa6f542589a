begin
  print(5 + 'x');
end.
// expect error line 2: Incompatible types
