// The workbench's lot text "Дх2": Copy and Pos count characters, not bytes.
begin
  print(Copy('Дх2', 3, 3));      // expect: 2
  print(Pos('х', 'Дх2'));        // expect: 2
  print(Length('Дх2'));          // expect: 3
  print(UpperCase('дх'));        // expect: ДХ
  print(LowerCase('ДХ Ab'));     // expect: дх ab
end.
