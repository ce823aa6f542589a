var x = 3;
Print(x in [1, 2..4]);
// expect: True
Print(x in [5, 7..9]);
// expect: False
