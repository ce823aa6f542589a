function Twice(a) { return a * 2; }
function Half(x) { Result = x / 2; }
function Hello() { Print("hello"); }
Print(Twice(21));
// expect: 42
Print(Half(3));
// expect: 1.5
Hello();
// expect: hello
Hello;
// expect: hello
Print(Later());
// functions are hoisted
// expect: later
function Later() { return "later"; }
