Exit For
' expect error line 1: Exit For outside a For loop
