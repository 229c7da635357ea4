# Strict warnings for our own targets only; third-party code is not affected.
add_library(tallimo_warnings INTERFACE)
target_compile_options(tallimo_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)

function(tallimo_target name)
  target_link_libraries(${name} PRIVATE tallimo_warnings)
endfunction()
