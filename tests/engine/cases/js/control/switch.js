for (var i = 1; i <= 5; i++)
{
  switch (i)
  {
    case 1: Print("one");
    case 2, 3: Print("two or three");
    default: Print("other");
  }
}
// expect: one
// expect: two or three
// expect: two or three
// expect: other
// expect: other
