var r: real;
begin
  Inc(r);
end.
// expect error line 3: Incompatible types
