# Authenticode signing with osslsigncode, for the scripts that CPack runs: the settings come from
# the CMake cache variables PARVIX_SIGNING_CERTIFICATE, PARVIX_SIGNING_KEY and
# PARVIX_SIGNING_TIMESTAMP_URL (handed on as CPACK_PARVIX_*) or, at cpack time, from the
# environment variables of the same names. Without a certificate and key nothing is signed.

# Sets parvix_signing_certificate, parvix_signing_key and parvix_signing_timestamp_url in the
# caller's scope, and parvix_signing to TRUE when there is something to sign with. Stops with
# an error on a half-given or unusable setting.
macro(parvix_signing_settings)
    foreach(setting IN ITEMS CERTIFICATE KEY TIMESTAMP_URL)
        string(TOLOWER "parvix_signing_${setting}" variable)
        set(${variable} "${CPACK_PARVIX_SIGNING_${setting}}")
        if(${variable} STREQUAL "" AND DEFINED ENV{PARVIX_SIGNING_${setting}})
            set(${variable} "$ENV{PARVIX_SIGNING_${setting}}")
        endif()
    endforeach()
    set(parvix_signing FALSE)
    if(parvix_signing_certificate STREQUAL "" AND parvix_signing_key STREQUAL "")
        if(NOT parvix_signing_timestamp_url STREQUAL "")
            message(FATAL_ERROR "Parvix: PARVIX_SIGNING_TIMESTAMP_URL needs PARVIX_SIGNING_CERTIFICATE and PARVIX_SIGNING_KEY")
        endif()
    elseif(parvix_signing_certificate STREQUAL "" OR parvix_signing_key STREQUAL "")
        message(FATAL_ERROR "Parvix: signing needs both PARVIX_SIGNING_CERTIFICATE and PARVIX_SIGNING_KEY")
    else()
        foreach(file IN ITEMS "${parvix_signing_certificate}" "${parvix_signing_key}")
            if(NOT EXISTS "${file}")
                message(FATAL_ERROR "Parvix: cannot sign: no such file ${file}")
            endif()
        endforeach()
        find_program(OSSLSIGNCODE osslsigncode)
        if(NOT OSSLSIGNCODE)
            message(FATAL_ERROR "Parvix: signing needs osslsigncode (Debian package osslsigncode)")
        endif()
        set(parvix_signing TRUE)
    endif()
endmacro()

# Signs FILE in place (a program or an installer), with an Authenticode time stamp from the
# timestamp server when one is given: that keeps the signature valid once the certificate has
# expired. Needs parvix_signing_settings() first.
function(parvix_sign file)
    set(timestamp)
    if(NOT parvix_signing_timestamp_url STREQUAL "")
        set(timestamp -t "${parvix_signing_timestamp_url}")
    endif()
    execute_process(
        COMMAND "${OSSLSIGNCODE}" sign -certs "${parvix_signing_certificate}"
                -key "${parvix_signing_key}" -n "${CPACK_PACKAGE_NAME}"
                -i "${CPACK_PACKAGE_HOMEPAGE_URL}" ${timestamp} -in "${file}" -out "${file}.signed"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        file(REMOVE "${file}.signed")
        if(timestamp)
            set(output "${output}(time stamp from ${parvix_signing_timestamp_url})\n")
        endif()
        message(FATAL_ERROR "Parvix: osslsigncode could not sign ${file}:\n${output}")
    endif()
    file(RENAME "${file}.signed" "${file}")
    message(STATUS "Parvix: signed ${file}")
endfunction()
