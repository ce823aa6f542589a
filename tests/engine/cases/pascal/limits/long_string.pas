// A string doubling without end stops at the length limit.
var s: string;
begin
  s := 'x';
  while True do s := s + s;
end.
// expect runtime error: string too long
