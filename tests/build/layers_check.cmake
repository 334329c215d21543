# Fails when a folder includes a header it must not reach: cmake -P layers_check.cmake
# The arithmetic stands alone; the toolkit layer knows nothing of the program above it; the
# console program is built on the arithmetic, not on the window; the text-mode writer both
# programs share stands alone; the About window and the test
# log get what they need from the main window as arguments. So every include points one way.
set(root ${CMAKE_CURRENT_LIST_DIR}/../..)

# folder | what its files must not include
set(rules
    "convert|app/"
    "convert|about/"
    "convert|testlog/"
    "convert|toolkit/"
    "convert|cli/"
    "toolkit|app/"
    "toolkit|about/"
    "toolkit|testlog/"
    "toolkit|convert/"
    "toolkit|cli/"
    "cli|app/"
    "cli|about/"
    "cli|testlog/"
    "streams|app/"
    "streams|about/"
    "streams|testlog/"
    "streams|toolkit/"
    "streams|convert/"
    "streams|cli/"
    "toolkit|streams/standard_output"
    "about|app/main_window"
    "testlog|app/")

set(failed 0)
foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" fields "${rule}")
    list(GET fields 0 folder)
    list(GET fields 1 forbidden)
    file(GLOB_RECURSE sources ${root}/${folder}/*.cpp ${root}/${folder}/*.hpp)
    if(NOT sources)
        message(SEND_ERROR "${folder}/ has no source files: the rule checks nothing")
        set(failed 1)
    endif()
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^#include \"${forbidden}")
        if(includes)
            file(RELATIVE_PATH name ${root} ${source})
            message(SEND_ERROR "${name} includes ${includes}")
            set(failed 1)
        endif()
    endforeach()
endforeach()
if(failed)
    message(FATAL_ERROR "an include points the wrong way")
endif()
