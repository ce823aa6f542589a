var s = "abc";
Delete(s, 2, 1);
Print(s);
// expect: ac
Insert("X", s, 2);
Print(s);
// expect: aXc
Print("[" + Trim("  a b  ") + "]");
// expect: [a b]
Print(CompareText("abc", "ABC"));
// expect: 0
Print(Chr(200));
// Windows-1251 code 200
// expect: И
Print(Ord("х"));
// expect: 245
