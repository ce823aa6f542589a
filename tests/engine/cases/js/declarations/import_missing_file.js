x = 1;
import "lib.js";
// import may stand anywhere
// expect error line 2: File not found: 'lib.js'
