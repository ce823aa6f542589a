var v: Variant;
begin
  v := VarArrayCreate([0, 2000000000], varVariant);
end.
// expect runtime error: Out of memory
