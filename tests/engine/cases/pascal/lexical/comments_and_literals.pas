program Lexical;
uses SysUtils;
{ a brace comment }
(* a paren-star comment *)
{$R+ a directive is a comment}
BEGIN
  print($FF);        // expect: 255
  print(2.5e-3);     // expect: 0.0025
  print(1E3);        // expect: 1000
  print(#9 = Chr(9)); // expect: True
END.
text after the final end. is ignored ) ( ;
