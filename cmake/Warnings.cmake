# Project-wide warning set; applied per target through kestrelon_warnings().
function(kestrelon_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wconversion -Wno-restrict)
  if(KESTRELON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
