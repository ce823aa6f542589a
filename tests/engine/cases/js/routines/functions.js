function Twice(a) { return a * 2; }
function Half(x) { Result = x / 2; }
function Hello() { Print("hello"); }
function Fact(n) { if (n <= 1) return 1; return n * Fact(n - 1); }
Print(Twice(21));
// expect: 42
Print(Half(3));
// expect: 1.5
Hello();
// expect: hello
Hello;
// expect: hello
Print(Fact(5));
// expect: 120
Print(Later());
// functions are hoisted
// expect: later
function Later() { return "later"; }
