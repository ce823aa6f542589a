// Strings count characters from 1.
var s: string;
begin
  s := 'abc';
  print(s[1]);      // expect: a
  s[2] := 'X';
  print(s);         // expect: aXc
  print(Length(s)); // expect: 3
  s := 'Дх2';
  print(s[2]);      // expect: х
  print(s[4]);
end.
// expect runtime error: String index out of range
