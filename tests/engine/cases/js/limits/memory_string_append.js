// Appending to a string in a loop.
// memory: 8 MB
var chunk = "abcdefghij";
for (var i = 1; i <= 10; i++) chunk = chunk + chunk;   // 10 * 2^10 = 10240 characters
var s = "";
while (true) s += chunk;
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
