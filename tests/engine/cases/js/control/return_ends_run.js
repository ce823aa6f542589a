Print("before");
// expect: before
return;
Print("after");
