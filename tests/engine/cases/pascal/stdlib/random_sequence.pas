// Delphi's generator from seed 0.
begin
  print(Random);   // expect: 2.3283064365387E-10
end.
