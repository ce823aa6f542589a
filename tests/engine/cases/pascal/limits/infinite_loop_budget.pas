// A step budget ends a runaway loop with a run-time error, whatever handlers the script has.
// budget: 100000
begin
  while True do
    try
      ;
    except
    end;
end.
// expect runtime error: Step budget exhausted
