' Four levels as in Pascal: Not/unary minus, * / \ Mod And, + - & Or Xor, comparisons.
Print((1 = 1) And (2 = 2))
' expect: True
Print(1 + 2 = 3)
' expect: True
Print(-2 * 3)
' expect: -6
Print(Not 5)
' expect: -6
Print(5 And 3)
' expect: 1
Print(5 Or 2)
' expect: 7
Print(5 Xor 1)
' expect: 4
Print(1 Or 2 And 0)
' 2 And 0 binds first: 1 Or 0
' expect: 1
Print(Not (1 = 2))
' expect: True
