// Appending to a string in a loop (in place, the string's own buffer growing).
// memory: 8 MB
var s, chunk: string; i: integer;
begin
  chunk := 'abcdefghij';
  for i := 1 to 10 do chunk := chunk + chunk;   // 10 * 2^10 = 10240 characters
  s := '';
  while True do s := s + chunk;
end.
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
