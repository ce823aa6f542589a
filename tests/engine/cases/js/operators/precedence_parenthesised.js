Print((1 == 1) && (2 == 2));
// expect: True
Print(1 + 2 == 3);
// expect: True
