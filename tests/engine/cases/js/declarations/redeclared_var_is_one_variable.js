for (var i = 0; i < 2; i++) ;
for (var i = 5; i < 7; i++) ;
Print(i);
// expect: 7
