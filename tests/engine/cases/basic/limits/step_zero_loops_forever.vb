' Step 0 loops forever (until the step budget ends it).
' budget: 10000
For i = 1 To 2 Step 0
Next
' expect runtime error: Step budget exhausted
