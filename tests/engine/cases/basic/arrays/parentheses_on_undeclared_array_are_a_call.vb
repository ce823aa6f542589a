' Parentheses on anything but a declared array are a call: assigning to one is an error.
Dim v
v = VarArrayCreate([0, 2], varVariant)
v(1) = 5
' expect error line 4: Left side cannot be assigned to
