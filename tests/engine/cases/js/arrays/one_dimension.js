var a[3];
a[0] = 10;
a[2] = 30;
Print(a[0] + a[2]);
// expect: 40
Print(Length(a));
// expect: 3
