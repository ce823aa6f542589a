// The smallest program: a main block.
begin
  print('Hello');      // expect: Hello
  print(1 + 2);        // expect: 3
  print(7 / 2);        // expect: 3.5
  print(7 div 2);      // expect: 3
  print(-7 mod 2);     // expect: -1
  print(-7 div 2);     // expect: -3
end.
