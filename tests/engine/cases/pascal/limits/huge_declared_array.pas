var a: array[0..2000000000] of integer;
begin
end.
// expect error line 1: Out of memory
