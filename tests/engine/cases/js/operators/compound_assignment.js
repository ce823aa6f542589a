var i = 10;
i += 5;
i -= 3;
i *= 2;
Print(i);
// (10 + 5 - 3) * 2 = 24
// expect: 24
i++;
i--;
i++;
Print(i);
// expect: 25
i /= 2;
Print(i);
// expect: 12.5
