' budget: 10000
Do
Loop
' expect runtime error: Step budget exhausted
