var i = 1;
Inc(i);
Inc(i, 5);
Dec(i, 2);
Print(i);
// expect: 5
