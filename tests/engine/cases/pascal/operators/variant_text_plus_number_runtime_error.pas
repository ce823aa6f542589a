// A non-numeric text in a Variant fails at run time, not at compile time.
var v: Variant;
begin
  v := 'a';
  print(v + 1);
end.
// expect runtime error: Could not convert variant of type (String) into type (Double)
