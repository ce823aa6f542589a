function F(a = 1) { return a; }
// expect error line 1: ) expected
