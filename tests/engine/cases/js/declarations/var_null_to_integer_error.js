var x;
Print(IntToStr(x));
// expect runtime error: Could not convert variant of type (Null) into type (Int64)
