' Счет, отключение торговли и прерывание
' Покупка на белой свече после двух черных, закрытие через три свечи;
' пополнение счета при просадке, отключение торговли и прерывание по условиям.
Dim Held As Integer

If Num = MinCandle Then Held = 0
If OpenLot <> 0 Then
  Held = Held + 1
  If Held >= 3 Then SetLot = -OpenLot
ElseIf (Num > MinCandle + 2) And (Get(_Type) = _White) And (Get(_Type, 1, Num - 1) = _Black) _
  And (Get(_Type, 1, Num - 2) = _Black) Then
  Held = 0
  SetLot = 20000
End If
If Account < StartAccount - 50 Then ChangeAccount(StartAccount - Account)
If PipsProfit < -150 Then SingleCourse_ON("Просадка больше 150п.")
If Num = MinCandle + 400 Then
  AddToLog("Итог " + FloatToStr(SimpleRoundTo(USDProfit)) + "$ на " + IntToStr(Num))
  Terminate = True
End If
