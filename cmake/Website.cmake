# The form of PARVIX_WEBSITE: "https://", a host name and, if need be, a port. The host begins
# with a letter or a digit: one that begins with '-' would reach the browser as an option.
function(parvix_website_is_valid address result)
    if(address MATCHES "^https://[A-Za-z0-9][A-Za-z0-9.-]*(:[0-9]+)?$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()
