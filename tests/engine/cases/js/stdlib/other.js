Print(ExtractFilePath("C:\\dir\\file.txt"));
// expect: C:\dir\
var a = VarArrayCreate([0, 9], varVariant);
Print(Length(a));
// expect: 10
Print(VarType(1.5));
// expect: 5
