Print(0xFF + 0x10);
// expect: 271
Print(017);
// no octal: 017 is seventeen
// expect: 17
Print(1.5 + 2.5e-1);
// expect: 1.75
