var v = "5";
Print(v + 1);
// expect: 6
