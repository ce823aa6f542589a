var x;
Print(VarType(x));
// an uninitialised var is Null
// expect: 1
x = x + 1;
Print(VarType(x));
// Null + 1 stays Null
// expect: 1
