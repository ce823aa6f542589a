// A constant condition as the very first code of the program once read an instruction that
// did not exist (the compare-and-jump rewrite looked at an empty code list).
begin
  while True do break;
  repeat until True;
  print('done');   // expect: done
end.
