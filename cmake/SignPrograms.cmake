# Run by CPack once the files to pack are installed, and stripped, in its staging folder: signs
# every .exe there when signing is set up (cmake/Signing.cmake); otherwise the programs go
# unsigned.

include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)
parvix_signing_settings()
if(NOT parvix_signing)
    message(STATUS "Parvix: no signing certificate given; the programs are not signed")
    return()
endif()

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
if(NOT programs)
    message(FATAL_ERROR "Parvix: no .exe to sign in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    parvix_sign("${program}")
endforeach()
