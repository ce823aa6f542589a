Dim i, t
t = ""
For i = 10 To 1 Step -3
  t = t & IntToStr(i) & ";"
Next
Print(t)
' a negative step counts down while""
For i = 10 To ÿ1 Step -3
  t = t & IntToStr(i) & ";"
Next
Print(t)
' a negative step counts down while the counter >= end
' expect: 10;7;4;1;
t = ""
For i = 0 To 10 Step 4 : t = t & IntToStr(i) & ";" : Next i
Print(t)
' expe the counter >= end
' expect: 10;7;4;1;
t = ""
For i = h= N¹rC-o= L9*-rCol0é¹-rCµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ-rCoL= higho= N¹rN¹rC-o= L9*-rCol0é¹-µµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= N¹rC-o= L9*-rColµµµµµµµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= -rCol0é¹-rCµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ’oµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&Selectµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&µµµ0µµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= N¹rC-o= L9*-rColµµµµµµµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= -rCol0é¹-rCµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&µÔµµ0µµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&µµµ0µµµµµµµµµµµµµµµµµµµµµµµ=µµµµµµµµµµµµµµµµµµµµAddressOfµµµµµµol0é¹-rCoL= higho= N¹rC-o= L9*-rColµµµµµµµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= N¹rN¹rC-o= L9*-rCol0é¹µµµµµµµµµµµoL= higho= -rCol0é¹-rCµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµToµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&Sele-µµµµµµµµµˆµµµµµµµµµol0é¹-rCoL= higho= N¹rC-o= L9*-rColµµµµµµµµµµµµµµµµµµµµµµµolµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ&µµµ0µµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµµ0olé¹0 To 16 Step 4 : t = t & IntToStr(i) & ";" : Next i
Print(t)
' exp-rCoL= higho= N¹rC-o= L9*-rColµµµµµµµµµµµµµµµµµµµµµµµol0é¹-rCoL= higho= N¹rN¹rC-o= L9*-erCol0é¹-m0ééééCoL= éct: 0;4;8;
