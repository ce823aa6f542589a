var i: integer;
begin
  i := 5;
  print(i in [1, 3..6]);    // expect: True
  print(i in [1, 2]);       // expect: False
  print('b' in ['a', 'b']); // expect: True
end.
