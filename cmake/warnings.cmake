# Strict warnings for our own targets only; third-party code is not affected.
add_library(tallimo_warnings INTERFACE)
target_compile_options(tallimo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                       -Woverloaded-virtual -Wmissing-declarations -Werror)

function(tallimo_target name)
  target_link_libraries(${name} PRIVATE tallimo_warnings)
endfunction()

# GCC 12 reports false -Wrestrict positives inside std::string concatenation at -O3 (GCC
# bug 105651), which would stop every Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tallimo_warnings INTERFACE -Wno-restrict)
endif()
