try
{
  Print("body");
  RaiseException("stop here");
}
finally
{
  Print("finally");
}
Print("not reached");
// expect: body
// expect: finally
// expect runtime error: stop here
