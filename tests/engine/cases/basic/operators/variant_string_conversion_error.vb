Dim v
v = "a"
Print(v + 1)
' expect runtime error: Could not convert variant of type (String) into type (Double)
