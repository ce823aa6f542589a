for (var i = 0; i >= 0; i++) ;
// budget: 10000
// expect runtime error: Step budget exhausted
