total = 2;
Print(total * 3);
// an undeclared name becomes a global Variant
// expect: 6
function SetIt() { created = "in function"; }
SetIt();
Print(created);
// auto-declared inside a function, the variable is still a global
// expect: in function
