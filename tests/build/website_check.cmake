# The build's check of PARVIX_WEBSITE on a table of addresses: cmake -P website_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Website.cmake)

# address | accepted
set(cases
    # accepted
    "https://Parvix.example|TRUE"
    "https://example.org:8443|TRUE"
    "https://127.0.0.1|TRUE"
    "https://a|TRUE"
    # refused: no https:// or no host
    "http://example.org|FALSE"
    "example.org|FALSE"
    "https://|FALSE"
    "https://:80|FALSE"
    # refused: text that is no host name
    "https://example.org/path|FALSE"
    "https://exa mple.org|FALSE"
    "https://example.org:|FALSE"
    # refused: a host that a browser would take for an option
    "https://-example.org|FALSE"
    "https://--new-window|FALSE"
    "https://-|FALSE")

set(failed 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 address)
    list(GET fields 1 expected)
    parvix_website_is_valid("${address}" accepted)
    if(NOT accepted STREQUAL expected)
        message(SEND_ERROR "\"${address}\": accepted is ${accepted}, expected ${expected}")
        set(failed 1)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "the check of PARVIX_WEBSITE is wrong for some addresses")
endif()
