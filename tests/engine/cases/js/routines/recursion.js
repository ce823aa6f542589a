function Fact(n) { if (n <= 1) return 1; return n * Fact(n - 1); }
function Fib(n) { if (n < 2) Result = n; else Result = Fib(n - 1) + Fib(n - 2); }
Print(Fact(10));
// expect: 3628800
Print(Fib(15));
// expect: 610
