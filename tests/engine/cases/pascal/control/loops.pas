var i, n: integer;
begin
  n := 0;
  for i := 1 to 5 do n := n + i;
  print(n);              // expect: 15
  for i := 3 downto 1 do print(i);
  // expect: 3
  // expect: 2
  // expect: 1
  for i := 5 to 1 do print('never');
  n := 0;
  while n < 3 do n := n + 1;
  print(n);              // expect: 3
  repeat n := n - 1 until n = 0;
  print(n);              // expect: 0
  for i := 1 to 10 do begin
    if i = 2 then continue;
    if i = 4 then break;
    print(i);
  end;
  // expect: 1
  // expect: 3
  print(i);              // expect: 4
end.
