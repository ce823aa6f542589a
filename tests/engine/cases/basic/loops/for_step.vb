Dim i, t
t = ""
For i = 10 To 1 Step -3
  t = t & IntToStr(i) & ";"
Next
Print(t)
' a negative step counts down while the counter >= end
' expect: 10;7;4;1;
t = ""
For i = 0 To 10 Step 4 : t = t & IntToStr(i) & ";" : Next i
Print(t)
' expect: 0;4;8;
