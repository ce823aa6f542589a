// Each activation of a recursive routine sees its own parameters and locals after an inner call.
function Walk(n: integer): string;
var mine: string; k: integer;
begin
  mine := 'n' + IntToStr(n);
  k := n * 10;
  if n > 0 then
    Result := Walk(n - 1) + '<' + mine + ':' + IntToStr(k)
  else
    Result := mine;
end;

procedure Count(n: integer; var total: integer);
begin
  if n = 0 then exit;
  total := total + n;
  Count(n - 1, total);
end;

var t: integer;
begin
  print(Walk(3));   // expect: n0<n1:10<n2:20<n3:30
  t := 0;
  Count(4, t);
  print(t);         // expect: 10
end.
