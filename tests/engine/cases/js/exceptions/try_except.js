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
try { RaiseException("caught"); } catch (e) { Print(e); }
// extension: catch (e) is except, with e set to ExceptionMessage
// expect: caught
try { n = 1; } catch (e) { Print("never"); }
Print(n);
// extension: catch is a synonym of except
// expect: 1
