exit;
// JScript has no exit statement. FastScript took `exit;` as an auto-declared name and went on
// silently; here a bare name is no statement, so the mistake shows at compile time.
// expect error line 1: Statement expected
