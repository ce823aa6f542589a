var a = 1
var b = 2
Print(a + b)
// expect: 3
