Print(Round(2.1));
// the workbench rounds upward
// expect: 3
Print(Round(-2.5));
// expect: -2
Print(Trunc(-2.7));
// expect: -2
Print(Abs(-3));
// expect: 3
Print(Sqrt(16));
// expect: 4
Print(Pi);
// expect: 3.14159265358979
