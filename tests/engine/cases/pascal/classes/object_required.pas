var v: Variant;
begin
  v := 5;
  v.Add('x');
end.
// expect runtime error: Object required
