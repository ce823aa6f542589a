function F(n) { return F(n + 1); }
F(1);
// expect runtime error: Stack overflow
