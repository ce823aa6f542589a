var n: integer;
begin
  try
    n := StrToInt('x');
    print('not reached');
  except
    print(ExceptionMessage);   // expect: 'x' is not a valid integer value
    print(ExceptionClassName <> '');   // expect: True
  end;
  try
    RaiseException('boom');
  except
    print('caught ' + ExceptionMessage);   // expect: caught boom
  end;
  print('after');   // expect: after
end.
