Print(0xFF)
' expect: 255
Print(0x10 + 1)
' expect: 17
Print(1.5E3)
' expect: 1500
Print(2.5e-3)
' expect: 0.0025
