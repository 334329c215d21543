# Run by CPack once the files to pack are installed, and stripped, in its staging folder: signs
# every .exe there with osslsigncode (Authenticode) when a certificate and its key are given,
# as the CMake cache variables PARVIX_SIGNING_CERTIFICATE and PARVIX_SIGNING_KEY or, at cpack
# time, the environment variables of the same names. Without either, the programs go unsigned.

set(certificate "${CPACK_PARVIX_SIGNING_CERTIFICATE}")
set(key "${CPACK_PARVIX_SIGNING_KEY}")
if(certificate STREQUAL "" AND DEFINED ENV{PARVIX_SIGNING_CERTIFICATE})
    set(certificate "$ENV{PARVIX_SIGNING_CERTIFICATE}")
endif()
if(key STREQUAL "" AND DEFINED ENV{PARVIX_SIGNING_KEY})
    set(key "$ENV{PARVIX_SIGNING_KEY}")
endif()

if(certificate STREQUAL "" AND key STREQUAL "")
    message(STATUS "Parvix: no signing certificate given; the programs are not signed")
    return()
endif()
if(certificate STREQUAL "" OR key STREQUAL "")
    message(FATAL_ERROR "Parvix: signing needs both PARVIX_SIGNING_CERTIFICATE and PARVIX_SIGNING_KEY")
endif()
foreach(file IN ITEMS "${certificate}" "${key}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Parvix: cannot sign: no such file ${file}")
    endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "Parvix: signing needs osslsigncode (Debian package osslsigncode)")
endif()

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
if(NOT programs)
    message(FATAL_ERROR "Parvix: no .exe to sign in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(
        COMMAND "${OSSLSIGNCODE}" sign -certs "${certificate}" -key "${key}"
                -n "${CPACK_PACKAGE_NAME}" -i "${CPACK_PACKAGE_HOMEPAGE_URL}"
                -in "${program}" -out "${program}.signed"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        file(REMOVE "${program}.signed")
        message(FATAL_ERROR "Parvix: osslsigncode could not sign ${program}:\n${output}")
    endif()
    file(RENAME "${program}.signed" "${program}")
    message(STATUS "Parvix: signed ${program}")
endforeach()
