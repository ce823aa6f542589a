Print(1);
) Print(2);
// expect error line 2: Statement expected
