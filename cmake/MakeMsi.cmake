# Run by CPack once it has packed the .zip: builds the Windows installer,
# <package file name>.msi beside it, from the same staged files (stripped, and signed when
# signing is set up), with wixl from packaging/windows/parvix.wxs, then signs the installer.

find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
find_program(MSIINFO msiinfo)
if(NOT WIXL OR NOT MSIBUILD OR NOT MSIINFO)
    message(FATAL_ERROR "Parvix: the installer needs wixl, msibuild and msiinfo (Debian packages wixl and msitools)")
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

# Notepad before Windows 10 shows a file with bare line feeds as one line: the README and the
# guides in docs\ get Windows line ends.
function(parvix_windows_lines from to)
    file(READ "${from}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${to}" "${text}")
endfunction()
parvix_windows_lines("${staging}/README.md" "${work}/README.txt")
file(REMOVE_RECURSE "${work}/docs")
foreach(guide window.md parvix-cli.md standard-output.md)
    parvix_windows_lines("${staging}/docs/${guide}" "${work}/docs/${guide}")
endforeach()

# Each version its own product code, the same for every build of that version; the upgrade code
# stays the same for ever, so that a later version replaces an earlier one.
string(UUID product_code NAMESPACE "${CPACK_PARVIX_UPGRADE_CODE}"
       NAME "Parvix ${CPACK_PACKAGE_VERSION}" TYPE SHA1 UPPER)

# wixl takes only relative source paths.
file(RELATIVE_PATH staging_from_work "${work}" "${staging}")
file(REMOVE "${msi}")
execute_process(
    COMMAND "${WIXL}" -a x64 -o "${work}/parvix.msi"
            -D "ProductCode=${product_code}" -D "UpgradeCode=${CPACK_PARVIX_UPGRADE_CODE}"
            -D "Version=${CPACK_PACKAGE_VERSION}"
            -D "Publisher=${CPACK_PACKAGE_VENDOR}" -D "Contact=${CPACK_PACKAGE_CONTACT}"
            -D "Website=${CPACK_PACKAGE_HOMEPAGE_URL}"
            -D "Summary=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
            -D "Staging=${staging_from_work}" -D "Readme=README.txt" -D "Docs=docs"
            "${CPACK_PARVIX_WXS}"
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Parvix: wixl could not build the installer:\n${output}")
endif()

# The install folder on the system PATH, for parvix-cli in any console: wixl has neither an
# element for Windows Installer's Environment table nor for dialogs, so both are added here.
# The entry is an optional feature, off by default (its level is above the install level) and
# on when ADDTOPATH is 1 as costing ends. A silent or basic install (/qn, /qb) shows no dialog, so
# ADDTOPATH=1 on the command line decides; the full user interface asks first, before costing,
# in a dialog with a check box, ticked unless ADDTOPATH=0 is given.

# ADDTOPATH must reach the elevated part of the install, which takes only the public properties
# named secure; wixl has no attribute for that.
execute_process(COMMAND "${MSIINFO}" export "${work}/parvix.msi" Property
                OUTPUT_VARIABLE properties RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT properties MATCHES "\nSecureCustomProperties\t([^\r\n]*)")
    message(FATAL_ERROR "Parvix: no SecureCustomProperties in the installer wixl built")
endif()
set(secure "${CMAKE_MATCH_1};ADDTOPATH")
# Quoted here, not in a list: a value's ";" would split a list.
execute_process(
    COMMAND "${MSIBUILD}" "${work}/parvix.msi"
        -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
        # = set, - remove on uninstall, * the system's variable; [~]; appends to what is there.
        -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')"
        -q "UPDATE `Property` SET `Value` = '${secure}' WHERE `Property` = 'SecureCustomProperties'"
        -q "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"
        -q "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('PathEntry', 1, 'ADDTOPATH=\"1\"')"
        -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
        -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
        # The dialog, 300 by 140 installer units: what is installed where, the check box, and
        # the buttons; the check box sets ADDTOPATH to 1 or clears it.
        -q "CREATE TABLE `Dialog` (`Dialog` CHAR(72) NOT NULL, `HCentering` SHORT NOT NULL, `VCentering` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Title` CHAR(128) LOCALIZABLE, `Control_First` CHAR(50) NOT NULL, `Control_Default` CHAR(50), `Control_Cancel` CHAR(50) PRIMARY KEY `Dialog`)"
        -q "INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('SetupDialog', 50, 50, 300, 140, 3, '[ProductName] [ProductVersion] Setup', 'PathCheckBox', 'Install', 'Cancel')"
        -q "CREATE TABLE `Control` (`Dialog_` CHAR(72) NOT NULL, `Control` CHAR(50) NOT NULL, `Type` CHAR(20) NOT NULL, `X` SHORT NOT NULL, `Y` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Property` CHAR(72), `Text` LONGCHAR LOCALIZABLE, `Control_Next` CHAR(50), `Help` CHAR(50) LOCALIZABLE PRIMARY KEY `Dialog_`, `Control`)"
        -q "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('SetupDialog', 'Description', 'Text', 15, 10, 270, 42, 3, 'Parvix converts a data size between bits, bytes, KB, MB and GB, exactly. It will be installed for all users in [ProgramFiles64Folder]Parvix')"
        -q "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('SetupDialog', 'PathCheckBox', 'CheckBox', 15, 60, 270, 28, 3, 'ADDTOPATH', 'Add the install folder to PATH, so that parvix-cli works in any console', 'Install')"
        -q "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('SetupDialog', 'Install', 'PushButton', 160, 112, 60, 17, 3, 'Install', 'Cancel')"
        -q "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('SetupDialog', 'Cancel', 'PushButton', 225, 112, 60, 17, 3, 'Cancel', 'PathCheckBox')"
        -q "CREATE TABLE `ControlEvent` (`Dialog_` CHAR(72) NOT NULL, `Control_` CHAR(50) NOT NULL, `Event` CHAR(50) NOT NULL, `Argument` CHAR(255) NOT NULL, `Condition` CHAR(255), `Ordering` SHORT PRIMARY KEY `Dialog_`, `Control_`, `Event`, `Argument`, `Condition`)"
        -q "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('SetupDialog', 'Install', 'EndDialog', 'Return', '1', 1)"
        -q "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('SetupDialog', 'Cancel', 'EndDialog', 'Exit', '1', 1)"
        -q "CREATE TABLE `CheckBox` (`Property` CHAR(72) NOT NULL, `Value` CHAR(64) PRIMARY KEY `Property`)"
        -q "INSERT INTO `CheckBox` (`Property`, `Value`) VALUES ('ADDTOPATH', '1')"
        # Ticked unless ADDTOPATH=0 was given: a check box shows any value as ticked, so 0 is
        # cleared (NOTHING is no property, so it formats to nothing).
        -q "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('TickPathCheckBox', 51, 'ADDTOPATH', '1')"
        -q "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('ClearPathCheckBox', 51, 'ADDTOPATH', '[NOTHING]')"
        -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('TickPathCheckBox', 'NOT Installed AND NOT ADDTOPATH', 960)"
        -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('ClearPathCheckBox', 'ADDTOPATH<>\"1\"', 970)"
        -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('SetupDialog', 'NOT Installed', 980)"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Parvix: msibuild could not add the PATH entry and its dialog to the installer:\n${output}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)
parvix_signing_settings()
if(parvix_signing)
    parvix_sign("${work}/parvix.msi")
endif()
file(RENAME "${work}/parvix.msi" "${msi}")
message(STATUS "Parvix: installer ${msi}")
