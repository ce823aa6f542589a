begin
  print(1);
end
// expect error line 5: . expected
