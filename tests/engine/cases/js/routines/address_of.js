function OnTimer() { }
Print(&OnTimer);
// expect: OnTimer
