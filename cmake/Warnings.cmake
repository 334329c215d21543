# Warnings for the project's own targets; a warning is a fault to mend, not to silence.
function(parvix_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough
        # Creation arguments are written with designated initializers and rely on the
        # members' defaults; GCC 12 warns about every member left out all the same.
        -Wno-missing-field-initializers)
    if(PARVIX_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
