var x: integer;
begin
  x := 1;
  if x = 1
    print('x');
end.
// expect error line 5: THEN expected
