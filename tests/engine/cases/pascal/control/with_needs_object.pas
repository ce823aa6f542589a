var n: integer;
begin
  with n do print(1);
end.
// expect error line 3: Class type required
