// empty
begin
end.
