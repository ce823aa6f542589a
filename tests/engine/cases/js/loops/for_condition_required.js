for (var i = 0; ; i++) Print(i);
// expect error line 1: Expression expected
