DIM Value AS INTEGER
value = 3
IF VALUE = 3 THEN PRINT("three")
' expect: three
for i = 1 to 2 : vAlUe = vAlUe + i : next
print(VALUE)
' expect: 6
Print(TRUE And true)
' expect: True
