var m[2, 3];
m[1, 2] = 1.5;
Print(m[1, 2] * 2);
// expect: 3
