var s: string; i: integer;
begin
  s := '';
  for i := 1 to 5 do s := s + IntToStr(i);
  print(s);                        // expect: 12345
  print('Total: ' + IntToStr(5));  // expect: Total: 5
  print('It''s');                  // expect: It's
  print('a'#65'b');                // expect: aAb
  print(Length(#13#10));           // expect: 2
  print(Chr(200));                 // expect: И
  print(Ord('х'));                 // expect: 245
end.
