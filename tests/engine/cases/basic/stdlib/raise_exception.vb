RaiseException("stop here")
' expect runtime error: stop here
