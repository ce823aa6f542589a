// Conditions made of comparisons joined by and/or (compiled as compare-and-jumps): each side in
// order, the right one only when the left does not decide.
var Trail: string;
function Seen(Name: string; Value: integer): integer;
begin
  Trail := Trail + Name;
  Result := Value;
end;
procedure Show(Taken: boolean);
begin
  if Taken then print(Trail + ' yes') else print(Trail + ' no');
  Trail := '';
end;
var n: integer; r: real;
begin
  Show((Seen('a', 1) < 2) and (Seen('b', 3) > 2));                  // expect: ab yes
  if (Seen('a', 1) > 2) and (Seen('b', 3) > 2) then Show(True) else Show(False);   // expect: a no
  if (Seen('a', 1) < 2) and (Seen('b', 3) > 2) then Show(True) else Show(False);   // expect: ab yes
  if (Seen('a', 1) < 2) or (Seen('b', 3) > 2) then Show(True) else Show(False);    // expect: a yes
  if (Seen('a', 5) < 2) or (Seen('b', 3) > 9) then Show(True) else Show(False);    // expect: ab no
  if ((Seen('a', 1) < 2) or (Seen('b', 3) > 9)) and (Seen('c', 0) = 0) then Show(True) else Show(False); // expect: ac yes
  if ((Seen('a', 5) < 2) and (Seen('b', 3) > 9)) or (Seen('c', 1) = 0) then Show(True) else Show(False); // expect: ac no
  if not ((Seen('a', 1) < 2) and (Seen('b', 3) > 2)) then Show(True) else Show(False); // expect: ab no
  n := 0;
  while (n < 3) and (Seen('w', n) >= 0) do n := n + 1;
  Show(n = 3);                                                        // expect: www yes
  n := 0;
  repeat n := n + 1; until (n >= 2) or (Seen('u', n) > 5);
  Show(n = 2);                                                        // expect: u yes
  r := 0 / 1;
  if (r <= 0) and (r >= 0) then print('zero');                        // expect: zero
end.
