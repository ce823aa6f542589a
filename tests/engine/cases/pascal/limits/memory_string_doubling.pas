// A string doubling without end passes the memory budget long before the length limit.
// memory: 8 MB
var s: string;
begin
  s := 'x';
  while True do s := s + s;
end.
// expect runtime error: Out of memory: script memory budget of 8 MB exhausted
