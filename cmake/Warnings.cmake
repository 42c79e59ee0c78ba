# Warnings are errors in our own code; system headers are included as SYSTEM and stay quiet.
function(runner_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    # GCC 12 at -O3 reports -Wrestrict inside std::string's own inlined code (a known false
    # positive of that release); it stays a warning there, never an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
endfunction()
