// A string doubling without end passes the memory budget long before the length limit.
// memory: 8 MB
var s = "x";
while (true) s = s + s;
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
