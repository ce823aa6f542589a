function Nothing() { }
Print(VarType(Nothing()));
// a function that sets nothing returns Empty
// expect: 0
