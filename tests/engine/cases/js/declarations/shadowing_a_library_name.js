var Copy = "mine";
Print(Copy);
// a script may declare its own variable with a library routine's name
// expect: mine
