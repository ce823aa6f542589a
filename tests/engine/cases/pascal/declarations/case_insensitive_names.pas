// Names compare case-insensitively, Cyrillic included.
var Счёт, Trend: integer;
begin
  СЧЁТ := 5;
  trend := 2;
  print(счёт + TREND);   // expect: 7
  PRINT(inttostr(3));    // expect: 3
end.
