for (var i = 1; i <= 3; i++)
{
  switch (i)
  {
    case 1:
      Print("first");
      Print("no fall-through");
      break;
    case 2:
    case 3:
      Print("stacked");
      break;
  }
}
// expect: first
// expect: no fall-through
// expect: stacked
// expect: stacked
