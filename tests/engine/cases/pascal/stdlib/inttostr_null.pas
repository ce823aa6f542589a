var v: Variant;
begin
  print(IntToStr(v));
end.
// expect runtime error: Could not convert variant of type (Null) into type (Int64)
