' Start, end and step use variant arithmetic, so reals are allowed.
Dim x, t
t = ""
For x = 0 To 1 Step 0.25
  t = t & FloatToStr(x) & ";"
Next
Print(t)
' expect: 0;0.25;0.5;0.75;1;
