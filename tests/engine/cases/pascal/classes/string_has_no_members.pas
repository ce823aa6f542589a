var s: string;
begin
  s := 'abc';
  print(s.Length);
end.
// expect error line 4: Strings have no properties or methods
