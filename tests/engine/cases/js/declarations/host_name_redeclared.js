Copy = 1;
// a library routine's name is no new variable: assigning to it does not compile
// expect error line 1: Left side cannot be assigned to
