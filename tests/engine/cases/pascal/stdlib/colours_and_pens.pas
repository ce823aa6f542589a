begin
  print(clTeal);      // expect: 8421376
  print(clRed);       // expect: 255
  print(clFuchsia);   // expect: 16711935
  print(clNone);      // expect: 536870911
  print(clBtnFace);   // expect: -16777201
  print(psSolid);     // expect: 0
  print(psDot);       // expect: 2
  print(psInsideFrame);  // expect: 6
  print(varString);   // expect: 256
end.
