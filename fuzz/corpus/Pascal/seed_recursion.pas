function Fact(n: integer): integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Fib(n: integer): integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

begin
  print(Fact(10));   // expect: 3628800
  print(Fib(15));    // expect: 610
end.
