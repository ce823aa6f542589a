Print("n=" + 5);
// literals are type-checked in JScript too
// expect error line 1: Incompatible types
