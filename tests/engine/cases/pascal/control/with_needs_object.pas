var v: Variant;
begin
  with v do print(1);
end.
// expect error line 3: Class type required
