Dim x As NoSuchType
' expect error line 1: Unknown type
