Print(7 / 2);
// expect: 3.5
Print(7 div 2);
// expect: 3
Print(-7 div 2);
// expect: -3
Print(-7 % 2);
// expect: -1
Print(2 + 3 * 4 - 1);
// expect: 13
