// Pascal precedence: multiplying over adding over relational; not binds tightest.
begin
  print(2 + 3 * 4);              // expect: 14
  print((2 + 3) * 4);            // expect: 20
  print(10 - 4 - 3);             // expect: 3
  print(-2 * 3);                 // expect: -6
  print((1 < 2) and (3 < 4));    // expect: True
  print(not (1 > 2));            // expect: True
  print(2 * -3);                 // expect: -6
  print(1 = 1);                  // expect: True
  print('a' < 'b');              // expect: True
  print('B' < 'a');              // expect: True
end.
