Print('a');
// expect error line 1: Invalid character '''
