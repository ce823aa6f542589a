const Up = 1;
begin
  Up := 2;
end.
// expect error line 3: Left side cannot be assigned to
