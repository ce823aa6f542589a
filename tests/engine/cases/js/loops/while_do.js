var i = 0;
while (i < 3) i++;
Print(i);
// expect: 3
do { Print(i); i++; } while (i < 3);
// the body runs at least once
// expect: 3
