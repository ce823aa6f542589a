var sl = new TStringList;
with (sl) Add("x");
Print(sl.Count);
// expect: 1
delete sl;
