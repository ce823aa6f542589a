var s: string;
begin
  print(Copy('abcdef', 2, 3));   // expect: bcd
  print(Copy('abc', 0, 2));      // expect: ab
  print(Copy('abc', 5, 2) = ''); // expect: True
  print(Pos('cd', 'abcdef'));    // expect: 3
  print(Pos('', 'abc'));         // expect: 0
  s := 'abcdef';
  Delete(s, 2, 3);
  print(s);                      // expect: aef
  Insert('XY', s, 2);
  print(s);                      // expect: aXYef
  print(Trim('  t  ') + '|');    // expect: t|
  print(NameCase('jOHN smith')); // expect: John Smith
  print(CompareText('abc', 'ABC'));  // expect: 0
  print(CompareText('a', 'b') < 0);  // expect: True
  SetLength(s, 2);
  print(s);                      // expect: aX
end.
