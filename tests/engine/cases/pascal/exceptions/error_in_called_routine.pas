function Divide(a, b: integer): integer;
begin
  Result := a div b;
end;
begin
  try
    print(Divide(1, 0));
  except
    print('handled: ' + ExceptionMessage);   // expect: handled: Division by zero
  end;
  print(Divide(6, 3));   // expect: 2
end.
