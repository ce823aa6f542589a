var i: integer;
begin
  i := 1.5;
end.
// expect error line 3: Incompatible types: 'Integer' and 'Real'
