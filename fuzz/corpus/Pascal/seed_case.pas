procedure Classify(x: Variant);
begin
  case x of
    1: print('one');
    2, 3: print('two or three');
    4..6: print('four to six');
    -1: print('minus one');
  else
    print('other');
    print('(else list)');
  end;
end;

var s: string;
begin
  Classify(1);     // expect: one
  Classify(3);     // expect: two or three
  Classify(5);     // expect: four to six
  Classify(-1);    // expect: minus one
  Classify(9);     // expect: other
                   // expect: (else list)
  s := 'B';
  case s of
    'A': print('a');
    'B': print('b');   // expect: b
  end;
  if 1 > 2 then print('x') else if 2 > 1 then print('dangling else binds inner');   // expect: dangling else binds inner
end.
