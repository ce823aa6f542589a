var a = 2;
if (a == 2) Print("two"); else Print("other");
// expect: two
if (a == 1) Print("one"); else if (a == 2) Print("two again"); else Print("none");
// expect: two again
if (a == 2)
  if (a > 5) Print("inner");
  else Print("dangling");
// expect: dangling
