if(KESTRELON_SANITIZE)
  # float-cast-overflow: GCC leaves it out of "undefined"; a real too large for its integer is a fault.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(KESTRELON_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
