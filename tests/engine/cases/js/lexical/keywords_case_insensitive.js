var i = 0;
WHILE (i < 3) i++;
If (i == 3) Print("three"); Else Print("other");
// JScript keywords are case-insensitive, unlike C++Script
// expect: three
