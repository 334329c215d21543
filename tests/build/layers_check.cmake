# Fails when a folder includes a header it must not reach: cmake -P layers_check.cmake
# The arithmetic stands alone; the toolkit layer knows nothing of the program above it; the
# console program is built on the arithmetic, not on the window; the text-mode writer both
# programs share stands alone; the process-wide platform code and the program's texts sit
# below everything that uses them; the About window and the test log get what they need from
# the main window as arguments. Only a backend includes its own headers. So every include
# points one way.
set(root ${CMAKE_CURRENT_LIST_DIR}/../..)

# folder | what its files must not include
set(rules
    "convert|app/"
    "convert|about/"
    "convert|testlog/"
    "convert|toolkit/"
    "convert|cli/"
    "convert|platform/"
    "convert|texts/"
    "toolkit|app/"
    "toolkit|about/"
    "toolkit|testlog/"
    "toolkit|convert/"
    "toolkit|cli/"
    "toolkit|texts/"
    "cli|app/"
    "cli|about/"
    "cli|testlog/"
    "cli|toolkit/"
    "cli|texts/"
    "streams|app/"
    "streams|about/"
    "streams|testlog/"
    "streams|toolkit/"
    "streams|convert/"
    "streams|cli/"
    "platform|app/"
    "platform|about/"
    "platform|testlog/"
    "platform|toolkit/"
    "platform|convert/"
    "platform|cli/"
    "platform|texts/"
    "texts|app/"
    "texts|about/"
    "texts|testlog/"
    "texts|toolkit/"
    "texts|cli/"
    "toolkit|streams/standard_output"
    "about|app/"
    "testlog|app/"
    "testlog|toolkit/")

# Outside a backend, nothing includes a backend's headers: the program and the layer's shared
# files reach a backend through toolkit/toolkit.hpp (and tests through toolkit/inspect.hpp).
# "toolkit/." stands for the layer's own files, without its backends' folders.
set(backends win32 gtk)
set(outside_backends app about testlog texts convert cli streams platform toolkit/.)
foreach(folder IN LISTS outside_backends)
    foreach(backend IN LISTS backends)
        list(APPEND rules "${folder}|toolkit/${backend}/")
    endforeach()
endforeach()

set(failed 0)
foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" fields "${rule}")
    list(GET fields 0 folder)
    list(GET fields 1 forbidden)
    if(folder MATCHES "/\\.$")
        file(GLOB sources ${root}/${folder}/*.cpp ${root}/${folder}/*.hpp)
    else()
        file(GLOB_RECURSE sources ${root}/${folder}/*.cpp ${root}/${folder}/*.hpp)
    endif()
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
