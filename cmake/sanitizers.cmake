# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer; any report ends the
# process, so a test cannot pass over one.
if(TALLIMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
