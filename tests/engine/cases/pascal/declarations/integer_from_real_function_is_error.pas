var i: integer;
begin
  i := Abs(-2);
end.
// expect error line 3: Incompatible types
