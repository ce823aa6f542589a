var n = 5;
Print(IntToStr(n) + 1);
// expect error line 2: Incompatible types
