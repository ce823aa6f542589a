// A line comment
/* A block comment
   over two lines */
Print(1 /* inside an expression */ + 2);
// expect: 3
