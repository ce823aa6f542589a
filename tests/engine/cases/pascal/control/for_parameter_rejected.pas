procedure P(k: integer);
begin
  for k := 1 to 2 do ;
end;
begin
end.
// expect error line 3: For-loop variable must be a numeric variable
