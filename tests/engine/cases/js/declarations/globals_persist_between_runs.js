var total;
if (VarType(total) == varNull) total = 0;
total += 1;
var reset = 0;
reset++;
Print(IntToStr(total) + " " + IntToStr(reset));
// An uninitialised var keeps its value from run to run; an initialised one is set again.
// runs: 3
// expect: 1 1
// expect: 2 1
// expect: 3 1
