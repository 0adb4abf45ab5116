# Warnings for the project's own targets: strict, but never -Werror by default so a newer
# compiler on a user's machine cannot break the build.
option(QB_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(qb_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
        -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
        -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(QB_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
