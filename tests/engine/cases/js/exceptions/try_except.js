try
{
  n = StrToInt("x");
  Print("not reached");
}
except
{
  Print("handled");
  Print(ExceptionMessage != "");
}
// expect: handled
// expect: True
try { RaiseException("boom"); } except { Print(ExceptionMessage); }
// expect: boom
try { n = 1; } catch (e) { Print("never"); }
Print(n);
// extension: catch is a synonym of except
// expect: 1
