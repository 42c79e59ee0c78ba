# Warnings are errors in our own code; system headers are included as SYSTEM and stay quiet.
function(runner_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
