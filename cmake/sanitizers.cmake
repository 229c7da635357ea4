# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer; any report ends the
# process, so a test cannot pass over one.
if(TALLIMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the tests of the code that reads on several threads (tools/test.sh
# builds only those: ctest -L threads). It cannot be combined with the sanitizers above.
if(TALLIMO_SANITIZE_THREAD)
  if(TALLIMO_SANITIZE)
    message(FATAL_ERROR "TALLIMO_SANITIZE_THREAD and TALLIMO_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
