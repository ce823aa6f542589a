var m: Money;
begin
end.
// expect error line 1: Unknown type: 'Money'
