function Swap(&a, &b) { var t = a; a = b; b = t; }
var x = 1, y = 2;
Swap(x, y);
Print(IntToStr(x) + " " + IntToStr(y));
// expect: 2 1
