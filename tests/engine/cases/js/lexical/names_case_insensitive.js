var Count = 5;
Print(COUNT);
// expect: 5
Цена = 3;
Print(цЕНА);
// expect: 3
