# GoogleTest, built from its sources with the project's compiler (the cross build gets a
# Windows build of it), and parvix_add_gtest(), which every test program is made with.

# The sources as Debian's googletest package installs them: <prefix>/src/googletest. The
# host's sources serve the cross build as well.
find_path(PARVIX_GOOGLETEST_SOURCE_DIR
    NAMES googletest/include/gtest/gtest.h
    PATHS ${CMAKE_SYSTEM_PREFIX_PATH} /usr
    PATH_SUFFIXES src/googletest
    NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest's source folder (the one with googletest/ and googlemock/ in it)")
if(NOT PARVIX_GOOGLETEST_SOURCE_DIR)
    message(FATAL_ERROR "GoogleTest's sources are not found (Debian package googletest); set "
                        "PARVIX_GOOGLETEST_SOURCE_DIR to their folder, or BUILD_TESTING to OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${PARVIX_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# parvix_add_gtest(<target> <source>...
#                  [LIBRARIES <library>...]  linked with it (GoogleTest always is)
#                  [OWN_MAIN]                main() comes from a library; else GoogleTest's
#                  [DESKTOP]                 the tests open real windows (see below)
#                  [TEST_PREFIX <prefix>]    before each test's name in CTest
#                  [TIMEOUT <seconds>]
#                  [EACH_ARITHMETIC_PATH])
#
# Adds a test program and each of its tests to CTest, one process per test. In the cross build
# the tests are read from the sources and run under the emulator (Wine), since listing them
# would mean running the Windows program at build time.
#
# DESKTOP: the tests need the X server of DISPLAY, start in the build folder where code.ico is,
# and are labelled "gui". Natively, the leak check skips FLTK's font cache; under Wine, they run
# in the prefix prepared with the browser stand-in (tests/windows), with the program's manifest
# linked in, as parvix.exe has it, and one at a time on the display.
#
# EACH_ARITHMETIC_PATH: every test is added once for each way the arithmetic can take through
# decimal text on this processor family (portable, and on x86-64 sse2, avx2 and avx512), named after
# it ("sse2.WholeNumberText...") and run with PARVIX_ARITHMETIC_PATH set to it; the test
# program forces that path (tests/arithmetic/arithmetic_path.cpp) or, where the processor
# lacks it, skips and says why.
function(parvix_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 test "OWN_MAIN;DESKTOP;EACH_ARITHMETIC_PATH"
                          "TEST_PREFIX;TIMEOUT" "LIBRARIES")
    add_executable(${target} ${test_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE ${test_LIBRARIES} GTest::gtest)
    if(NOT test_OWN_MAIN)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    parvix_warnings(${target})

    set(properties "")
    if(test_TIMEOUT)
        list(APPEND properties TIMEOUT ${test_TIMEOUT})
    endif()
    set(labels "")
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
    if(test_DESKTOP)
        set(labels gui)
        set(folder ${PROJECT_BINARY_DIR})
        if(WIN32)
            target_link_libraries(${target} PRIVATE parvix_manifest)
        endif()
    endif()

    if(test_EACH_ARITHMETIC_PATH)
        set(paths portable)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
            list(APPEND paths sse2 avx2 avx512)
        endif()
        foreach(path IN LISTS paths)
            parvix_register_gtests(${target} "${folder}" "${test_TEST_PREFIX}${path}."
                                   "${test_DESKTOP}" "${labels}"
                                   ${properties} ENVIRONMENT PARVIX_ARITHMETIC_PATH=${path})
        endforeach()
    else()
        parvix_register_gtests(${target} "${folder}" "${test_TEST_PREFIX}" "${test_DESKTOP}"
                               "${labels}" ${properties})
    endif()
endfunction()

# The tests of one test program, added to CTest with the given name prefix and properties.
function(parvix_register_gtests target folder prefix desktop labels)
    set(properties ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        gtest_add_tests(TARGET ${target} WORKING_DIRECTORY ${folder}
                        TEST_PREFIX "${prefix}" TEST_LIST tests)
        set_tests_properties(${tests} PROPERTIES ${properties}
                             SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
        if(desktop)
            # Under Wine the windows of every test share the X server of DISPLAY, where a new
            # window takes the keyboard; one test at a time there.
            set_tests_properties(${tests} PROPERTIES LABELS "${labels}"
                                 FIXTURES_REQUIRED parvix_wine_prefix RESOURCE_LOCK parvix_display)
        endif()
    else()
        if(desktop)
            list(APPEND properties LABELS "${labels}" ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/gui/lsan.supp:print_suppressions=0")
        endif()
        if(properties)
            set(properties PROPERTIES ${properties})
        endif()
        # Parameterised tests are named by their parameter; NO_PRETTY_VALUES keeps the value
        # that GoogleTest prints after the name out of the test's name.
        gtest_discover_tests(${target} WORKING_DIRECTORY ${folder} NO_PRETTY_VALUES
                             TEST_PREFIX "${prefix}" ${properties})
    endif()
endfunction()
