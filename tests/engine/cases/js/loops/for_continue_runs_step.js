var n = 0;
for (var i = 0; i < 6; i++)
{
  if ((i % 2) == 1) continue;
  n += i;
}
Print(n);
// 0 + 2 + 4 = 6
// expect: 6
