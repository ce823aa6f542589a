uses 'other.pas';
begin
end.
// expect error line 1: File not found: 'other.pas'
