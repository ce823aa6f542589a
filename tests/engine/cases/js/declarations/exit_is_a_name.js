exit;
Print("still running");
// JScript has no exit: it is an auto-declared name
// expect: still running
