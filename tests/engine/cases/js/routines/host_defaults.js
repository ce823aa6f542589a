Print(Copy("abcdef", 2, 3));
// expect: bcd
