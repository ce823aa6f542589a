// A boolean left operand that decides the result skips the right one.
function Boom: boolean;
begin
  RaiseException('evaluated');
end;
begin
  print(False and Boom);   // expect: False
  print(True or Boom);     // expect: True
end.
