Dim a
Print(ExtractFilePath("C:\dir\file.txt"))
' expect: C:\dir\
a = VarArrayCreate([0, 9], varVariant)
Print(Length(a))
' expect: 10
a[9] = "last"
Print(a[9])
' expect: last
Print(VarType(1))
' expect: 3
Print(VarType(1.5))
' expect: 5
Print(VarType(True))
' expect: 11
Print(VarType(Null) = varNull)
' expect: True
