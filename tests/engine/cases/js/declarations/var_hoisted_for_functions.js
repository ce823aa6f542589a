function Show() { Print(Trend); }
var Trend = 7;
Show();
// a script-level var is visible to every function
// expect: 7
