' A step budget ends a runaway loop with a run-time error, whatever handlers the script has.
' budget: 100000
Do
  Try
    x = 1
  Catch
  End Try
Loop While True
' expect runtime error: Step budget exhausted
