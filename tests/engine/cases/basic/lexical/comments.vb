' a quote comment
Rem a Rem comment
REM upper case too
x = 1 ' after code
y = 2 Rem after code
/\ a block comment
   over lines /\
Print(x + y)
' expect: 3
