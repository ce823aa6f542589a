var sum = 0;
for (var i = 1; i <= 4; i++) sum += i;
Print(sum);
// expect: 10
for (i = 3; i > 0; i -= 2) Print(i);
// expect: 3
// expect: 1
