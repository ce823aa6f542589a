Print("It""s")
' expect: It"s
Print(Length("a"#13#10"b"))
' expect: 4
Print(Ord(#65))
' expect: 65
Print("")
' expect: 
