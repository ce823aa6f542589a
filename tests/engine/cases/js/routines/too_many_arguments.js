function One(a) { return a; }
Print(One(1, 2));
// expect error line 2: Too many actual parameters
