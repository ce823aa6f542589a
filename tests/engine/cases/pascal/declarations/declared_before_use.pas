// A routine sees only the variables declared before it in the text.
procedure P;
begin
  Later := 1;
end;
var Later: integer;
begin
end.
// expect error line 4: Undeclared identifier: 'Later'
