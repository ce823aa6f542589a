// Value, var and const parameters, defaults, calls without parentheses.
procedure Swap(var a, b: integer);
var t: integer;
begin
  t := a; a := b; b := t;
end;

function Add(a: integer; b: integer = 10): integer;
begin
  Result := a + b;
end;

function Greeting(const who: string = 'world'): string;
begin
  Result := 'hello ' + who;
end;

procedure Bump(x: integer);
begin
  x := x + 1;
end;

var x, y: integer;
begin
  x := 1; y := 2;
  Swap(x, y);
  print(IntToStr(x) + ' ' + IntToStr(y));   // expect: 2 1
  print(Add(1));                            // expect: 11
  print(Add(1, 2));                         // expect: 3
  print(Greeting);                          // expect: hello world
  print(Greeting());                        // expect: hello world
  Bump(x);
  print(x);                                 // expect: 2
end.
