# Run by CPack once it has packed the .zip: builds the Windows installer,
# <package file name>.msi beside it, from the same staged files (stripped, and signed when
# signing is set up), with wixl from packaging/windows/parvix.wxs, then signs the installer.

find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(NOT WIXL OR NOT MSIBUILD)
    message(FATAL_ERROR "Parvix: the installer needs wixl and msibuild (Debian packages wixl and msitools)")
endif()

# Where CPack puts the .zip; it copies that there only after this script.
set(packages "${CPACK_PACKAGE_DIRECTORY}")
if(CPACK_OUTPUT_FILE_PREFIX)
    get_filename_component(packages "${CPACK_OUTPUT_FILE_PREFIX}" ABSOLUTE BASE_DIR "${packages}")
endif()
file(MAKE_DIRECTORY "${packages}")
set(msi "${packages}/${CPACK_PACKAGE_FILE_NAME}.msi")
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/msi")
file(MAKE_DIRECTORY "${work}")

# Notepad before Windows 10 shows a file with bare line feeds as one line.
file(READ "${staging}/README.md" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE "${work}/README.txt" "${readme}")

# Each version its own product code, the same for every build of that version; the upgrade code
# in parvix.wxs stays the same for ever, so that a later version replaces an earlier one.
string(UUID product_code NAMESPACE E867BD5D-1DD3-438F-AC59-8230364D5AAD
       NAME "Parvix ${CPACK_PACKAGE_VERSION}" TYPE SHA1 UPPER)

# wixl takes only relative source paths.
file(RELATIVE_PATH staging_from_work "${work}" "${staging}")
file(REMOVE "${msi}")
execute_process(
    COMMAND "${WIXL}" -a x64 -o "${work}/parvix.msi"
            -D "ProductCode=${product_code}" -D "Version=${CPACK_PACKAGE_VERSION}"
            -D "Publisher=${CPACK_PACKAGE_VENDOR}" -D "Contact=${CPACK_PACKAGE_CONTACT}"
            -D "Website=${CPACK_PACKAGE_HOMEPAGE_URL}"
            -D "Summary=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
            -D "Staging=${staging_from_work}" -D "Readme=README.txt" "${CPACK_PARVIX_WXS}"
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Parvix: wixl could not build the installer:\n${output}")
endif()

# The install folder on the system PATH, for parvix-cli in any console: wixl has no element for
# Windows Installer's Environment table, so it is added here. The entry is an optional feature,
# chosen with ADDTOPATH=1 or ADDTOPATH=0 on msiexec's command line; without either it is on for
# an install with the full user interface and off for a silent or basic one.
# Quoted here, not in a list: the value's ";" would split a list.
execute_process(
    COMMAND "${MSIBUILD}" "${work}/parvix.msi"
        -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
        # = set, - remove on uninstall, * the system's variable; [~]; appends to what is there.
        -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')"
        -q "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"
        -q "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('PathEntry', 0, 'ADDTOPATH=\"0\" OR (UILevel<5 AND ADDTOPATH<>\"1\")')"
        -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
        -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Parvix: msibuild could not add the PATH entry to the installer:\n${output}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)
parvix_signing_settings()
if(parvix_signing)
    parvix_sign("${work}/parvix.msi")
endif()
file(RENAME "${work}/parvix.msi" "${msi}")
message(STATUS "Parvix: installer ${msi}")
