Dim s
Print(Copy("abc", 0, 2))
' expect: ab
Print("[" & Copy("abc", 5, 1) & "]")
' expect: []
Print(Pos("", "abc"))
' expect: 0
Print(Pos("c", "abc"))
' expect: 3
s = "abc"
DeleteStr(s, 2, 1)
Print(s)
' expect: ac
s = "abcd"
Delete(s, 1, 2)
' Delete( is the library's Delete; Delete without parentheses frees an object
Print(s)
' expect: cd
s = "ac"
Insert("X", s, 2)
Print(s)
' expect: aXc
Print("[" & Trim("  a b  ") & "]")
' expect: [a b]
Print(NameCase("hello wORLD"))
' expect: Hello World
Print(CompareText("abc", "ABC"))
' expect: 0
Print(Chr(200))
' Windows-1251 code 200
' expect: И
Print(Ord("х"))
' expect: 245
s = "abcdef"
SetLength(s, 2)
Print(s)
' expect: ab
