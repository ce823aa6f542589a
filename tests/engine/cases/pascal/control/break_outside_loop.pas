begin
  break;
end.
// expect error line 2: 'break' outside of a loop
