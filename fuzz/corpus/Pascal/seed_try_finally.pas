procedure P;
begin
  try
    print('body');
    exit;
  finally
    print('finally');
  end;
  print('not reached');
end;

var i: integer;
begin
  P;
  // expect: body
  // expect: finally
  for i := 1 to 3 do
    try
      if i = 2 then break;
    finally
      print(i);
    end;
  // expect: 1
  // expect: 2
  try
    try
      RaiseException('inner');
    finally
      print('cleanup');      // expect: cleanup
    end;
  except
    print(ExceptionMessage); // expect: inner
  end;
end.
