var d: TDateTime; y, m, day, h, mi, s, ms: Word;
begin
  d := EncodeDate(2006, 3, 15);
  print(d);                          // expect: 38791
  print(DayOfWeek(d));               // expect: 4
  print(DayOfWeek(EncodeDate(2006, 3, 19)));  // expect: 1
  DecodeDate(d + 0.75, y, m, day);
  print(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(day));   // expect: 2006-3-15
  DecodeTime(d + 0.75, h, mi, s, ms);
  print(h);                          // expect: 18
  print(DateToStr(d));               // expect: 15.03.2006
  print(DateTimeToStr(d + EncodeTime(9, 5, 0, 0)));   // expect: 15.03.2006 09:05:00
  print(DateTimeToStr(d));           // expect: 15.03.2006
  print(FormatDateTime('yyyy-mm-dd hh:nn', d + 0.5)); // expect: 2006-03-15 12:00
  print(IsLeapYear(2000));           // expect: True
  print(DaysInMonth(2006, 2));       // expect: 28
  print(StrToDate('15.03.2006') = d);  // expect: True
end.
