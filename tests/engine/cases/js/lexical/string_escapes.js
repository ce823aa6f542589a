Print("a\"b\\c");
// expect: a"b\c
Print("\x41\x42" + "\q");
// expect: ABq
Print(Ord("\n") + Ord("\r"));
// 10 + 13 = 23
// expect: 23
Print(Ord("\t"));
// extension: \t is TAB (FastScript gave the letter t)
// expect: 9
Print("a""b" + "c"#68);
// expect: abcD
