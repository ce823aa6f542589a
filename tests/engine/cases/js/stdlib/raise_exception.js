RaiseException("boom");
// expect runtime error: boom
