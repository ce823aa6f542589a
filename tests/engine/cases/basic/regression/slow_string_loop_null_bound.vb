' Found by fuzzing (a timeout under AddressSanitizer): a For loop whose end is an unknown name
' (Null) never ends, because Null is less than every value, while the string it builds grows at
' every step. The step budget must end it.
' budget: 4000
Dim t
t = ""
For i = 10 To Unknown Step -3
  t = t & IntToStr(i) & ";"
Next
' expect runtime error: Step budget exhausted
