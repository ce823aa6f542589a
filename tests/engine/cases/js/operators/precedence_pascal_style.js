Print(1 == 1 && 2 == 2);
// parses as (1 == (1 && 2)) == 2
// expect error line 1: Incompatible types
