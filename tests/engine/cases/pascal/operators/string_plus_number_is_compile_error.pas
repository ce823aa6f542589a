begin
  print('Total: ' + 5);
end.
// expect error line 2: Incompatible types
