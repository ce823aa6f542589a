Try
  x = 1
End Try
' expect error line 3: FINALLY or CATCH expected
