begin
  print(Format('%3d|%*d|', [1, 4, 2]));  // expect:   1|   2|
  print(Format('%*d', [2000000000, 1]));
end.
// expect runtime error: Format '%*d' invalid or incompatible with argument
