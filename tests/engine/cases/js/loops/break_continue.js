var n = 0;
while (true)
{
  n++;
  if (n < 3) continue;
  if (n == 5) break;
}
Print(n);
// expect: 5
