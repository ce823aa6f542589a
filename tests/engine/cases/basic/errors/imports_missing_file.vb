Imports "nowhere.vb"
x = 1
' expect error line 1: File not found
