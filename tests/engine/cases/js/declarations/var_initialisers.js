var a = 2, b = a * 3;
Print(b);
// expect: 6
var s = "x" + "y";
Print(s);
// expect: xy
