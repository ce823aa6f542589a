var x: integer;
var x: real;
begin
end.
// expect error line 2: Identifier redeclared: 'x'
