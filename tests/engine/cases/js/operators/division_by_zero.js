var z = 0;
Print(7 div z);
// expect runtime error: Division by zero
