begin
  try
    RaiseException('stop here');
  finally
    print('cleanup');   // expect: cleanup
  end;
end.
// expect runtime error: stop here
