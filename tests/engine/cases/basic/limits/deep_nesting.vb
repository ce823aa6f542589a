Print(((((((((((((((((((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))))))))))))))))))
' expect: 1
If 1 Then If 1 Then If 1 Then If 1 Then If 1 Then If 1 Then If 1 Then If 1 Then If 1 Then Print("deep")
' expect: deep
