Print(2 != 3);
// expect: True
Print("abc" < "abd");
// expect: True
Print("a" == "A");
// expect: False
