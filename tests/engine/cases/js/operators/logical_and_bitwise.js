var t = true, f = false;
Print(t && f);
// expect: False
Print(t || f);
// expect: True
Print(t ^ t);
// expect: False
Print(!f);
// expect: True
Print(6 && 3);
// expect: 2
Print(6 || 3);
// expect: 7
Print(6 ^ 3);
// expect: 5
Print(1 << 4);
// expect: 16
Print(256 >> 4);
// expect: 16
