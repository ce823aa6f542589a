' Пересечение скользящих средних
' Две средние закрытия (5 и 20 свечей); на пересечении позиция переворачивается.
Dim FastCandles = 5, SlowCandles = 20, Lot = 10000
Dim Fast, Slow, PrevFast, PrevSlow

Fast = Move(FastCandles)
Slow = Move(SlowCandles)
If Num > MinCandle + SlowCandles Then
  If (PrevFast <= PrevSlow) And (Fast > Slow) And (OpenLot <= 0) Then
    SetLot = Lot - OpenLot
  ElseIf (PrevFast >= PrevSlow) And (Fast < Slow) And (OpenLot >= 0) Then
    SetLot = -Lot - OpenLot
  End If
End If
PrevFast = Fast
PrevSlow = Slow
