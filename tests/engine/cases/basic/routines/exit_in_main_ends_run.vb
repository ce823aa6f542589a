Print("one")
Exit
Print("two")
' expect: one
