Dim d, y, m, dd
d = EncodeDate(2024, 1, 7)
Print(d)
' days since 1899-12-30
' expect: 45298
Print(DayOfWeek(d))
' 2024-01-07 is a Sunday
' expect: 1
DecodeDate(d + 25, y, m, dd)
Print(IntToStr(y) & "-" & IntToStr(m) & "-" & IntToStr(dd))
' expect: 2024-2-1
Print(IsLeapYear(2024))
' expect: True
Print(IsLeapYear(1900))
' expect: False
Print(DaysInMonth(2023, 2))
' expect: 28
Dim hh, mi, ss, ms
DecodeTime(0.75, hh, mi, ss, ms)
Print(hh)
' expect: 18
Print(FormatDateTime("dd.mm.yyyy hh:nn", d + 0.5))
' expect: 07.01.2024 12:00
