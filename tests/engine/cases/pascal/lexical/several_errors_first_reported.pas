var x: integer;
begin
  x := ;
  x := 1 +;
end.
// expect error line 3: Expression expected
