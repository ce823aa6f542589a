var d = EncodeDate(2024, 1, 7);
Print(d);
// days since 1899-12-30
// expect: 45298
Print(DayOfWeek(d));
// 2024-01-07 is a Sunday
// expect: 1
var y, m, dd;
DecodeDate(d + 25, y, m, dd);
Print(IntToStr(y) + "-" + IntToStr(m) + "-" + IntToStr(dd));
// expect: 2024-2-1
Print(FormatDateTime("dd.mm.yyyy hh:nn", d + 0.5));
// expect: 07.01.2024 12:00
