// A Format width may reach the string length limit; its padding is refused before it is made
// when it does not fit in the memory budget.
// memory: 8 MB
var s = Format("%*d|", [100000, 7]);
Print(Length(s));
// expect: 100001
s = Format("%*d", [4000000, 1]);   // 4000000 characters * 4 bytes = 16 MB
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
