begin
  y := 1;
end.
// expect error line 2: Undeclared identifier: 'y'
