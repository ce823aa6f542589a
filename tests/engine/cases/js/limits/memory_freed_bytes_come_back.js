// Strings and arrays that are given up give their bytes back: 200 arrays of 100000 elements
// (1.6 MB each, 320 MB in all) are made, only the last few of them alive at any time.
// memory: 8 MB
var a, s;
for (var i = 1; i <= 200; i++) {
  a = VarArrayCreate([0, 99999], varVariant);
  s = "";
  for (var j = 1; j <= 100; j++) s = s + "abcdefghij";
  a[0] = s;
}
Print(Length(a[0]));
// expect: 1000
