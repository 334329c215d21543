# Installation, and the packages made from it: a .deb on Linux, a .zip and an installer (.msi)
# on Windows.

set(CPACK_PACKAGE_NAME parvix)
set(CPACK_PACKAGE_VENDOR "Jorvane")
set(CPACK_PACKAGE_CONTACT "${PARVIX_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts a data size between bits, bytes, KB, MB and GB, exactly")
set(CPACK_PACKAGE_DESCRIPTION "Parvix is a small desktop utility with a field for each unit:
bits, bytes, KB, MB and GB, at 8 bits to the byte and 1024 for every
further step. It works on whole numbers of any size, exactly: type a number
into a field and press the button for that unit, and the other fields fill
with the equivalent sizes, rounded down. parvix-cli does the same from a
terminal or a script, from arguments or one value per line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PARVIX_WEBSITE}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    install(TARGETS parvix parvix-cli RUNTIME DESTINATION .)
    install(FILES resources/code.ico README.md DESTINATION .)
    # The user's guides, where the README's links find them; the others in docs/ are for
    # developers.
    install(FILES docs/window.md docs/parvix-cli.md docs/standard-output.md DESTINATION docs)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME parvix-${PROJECT_VERSION}-windows-x64)
    # Signing, after stripping: see cmake/SignPrograms.cmake.
    set(PARVIX_SIGNING_CERTIFICATE "" CACHE FILEPATH
        "PEM certificate (chain) to sign the packaged .exe files with; empty: the environment variable of this name, or no signing")
    set(PARVIX_SIGNING_KEY "" CACHE FILEPATH
        "Unencrypted PEM private key of the signing certificate; empty: the environment variable of this name")
    set(PARVIX_SIGNING_TIMESTAMP_URL "" CACHE STRING
        "Authenticode timestamp server to time-stamp every signature with; empty: the environment variable of this name, or no time stamp")
    set(CPACK_PARVIX_SIGNING_CERTIFICATE "${PARVIX_SIGNING_CERTIFICATE}")
    set(CPACK_PARVIX_SIGNING_KEY "${PARVIX_SIGNING_KEY}")
    set(CPACK_PARVIX_SIGNING_TIMESTAMP_URL "${PARVIX_SIGNING_TIMESTAMP_URL}")
    set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SignPrograms.cmake)
    include(cmake/Msi.cmake)
else()
    if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
        set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Where to install" FORCE)
    endif()
    include(GNUInstallDirs)

    # The program lives out of PATH; the launcher on PATH starts it from the folder that
    # holds code.ico, since every window reads its icon from the working directory.
    set(PARVIX_PROGRAM ${CMAKE_INSTALL_FULL_LIBEXECDIR}/parvix/parvix)
    set(PARVIX_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/parvix)
    set(PARVIX_LAUNCHER ${CMAKE_INSTALL_FULL_BINDIR}/parvix)
    set(generated ${PROJECT_BINARY_DIR}/packaging)
    configure_file(packaging/linux/parvix.in ${generated}/parvix @ONLY)
    # Software centres know Parvix by this id, whatever the web address setting; it is the GTK
    # program's application id too, and so the desktop file's name, by which a Wayland
    # compositor finds the window's icon.
    set(PARVIX_APPSTREAM_ID example.parvix.Parvix)
    # The window class by which desktops tie a window to the entry: the GTK program's is its
    # application id (the instance part of WM_CLASS; KDE compares the class part, which differs
    # only in case).
    if(PARVIX_LINUX_TOOLKIT STREQUAL "fltk")
        set(PARVIX_WINDOW_CLASS Parvix)
    else()
        set(PARVIX_WINDOW_CLASS ${PARVIX_APPSTREAM_ID})
    endif()
    configure_file(packaging/linux/${PARVIX_APPSTREAM_ID}.desktop.in
                   ${generated}/${PARVIX_APPSTREAM_ID}.desktop @ONLY)
    configure_file(packaging/linux/parvix.metainfo.xml.in
                   ${generated}/${PARVIX_APPSTREAM_ID}.metainfo.xml @ONLY)
    configure_file(packaging/linux/copyright.in ${generated}/doc/copyright @ONLY)
    configure_file(packaging/linux/changelog.in ${generated}/doc/changelog @ONLY)
    # The manual pages carry the date of the changelog's entry, whenever they are built.
    set(PARVIX_MAN_DATE 2026-12-15)
    configure_file(packaging/linux/parvix.1.in ${generated}/doc/parvix.1 @ONLY)
    # parvix-cli's manual page and shell completions come from its table of options.
    set(cli_completions ${generated}/completions/parvix-cli ${generated}/completions/parvix-cli.fish
                        ${generated}/completions/_parvix-cli)
    add_custom_command(
        OUTPUT ${generated}/doc/parvix-cli.1 ${cli_completions}
        COMMAND ${CMAKE_COMMAND} -DPARVIX_CLI=$<TARGET_FILE:parvix-cli>
                -DMAN_PAGE_IN=${PROJECT_SOURCE_DIR}/packaging/linux/parvix-cli.1.in
                -DOUTPUT=${generated} -DPROJECT_VERSION=${PROJECT_VERSION}
                -DPARVIX_MAN_DATE=${PARVIX_MAN_DATE} -P ${PROJECT_SOURCE_DIR}/cmake/CliDocs.cmake
        DEPENDS parvix-cli ${PROJECT_SOURCE_DIR}/packaging/linux/parvix-cli.1.in
                ${PROJECT_SOURCE_DIR}/cmake/CliDocs.cmake
        COMMENT "Writing parvix-cli's manual page and shell completions from its options")
    add_custom_target(parvix_cli_docs ALL DEPENDS ${cli_completions})

    # Debian keeps the changelog and manual pages compressed, without a time stamp.
    set(compressed ${generated}/doc/changelog.gz ${generated}/doc/parvix.1.gz
                   ${generated}/doc/parvix-cli.1.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND gzip -9nkf ${generated}/doc/changelog ${generated}/doc/parvix.1
                ${generated}/doc/parvix-cli.1
        DEPENDS ${generated}/doc/changelog ${generated}/doc/parvix.1 ${generated}/doc/parvix-cli.1
        COMMENT "Compressing the changelog and the manual page")
    add_custom_target(parvix_package_docs ALL DEPENDS ${compressed})

    set(icon_sizes 16 24 32 48 64 256)
    set(icon_pngs)
    foreach(size IN LISTS icon_sizes)
        list(APPEND icon_pngs ${generated}/icons/${size}x${size}.png)
    endforeach()
    add_custom_command(
        OUTPUT ${icon_pngs}
        COMMAND python3 ${PROJECT_SOURCE_DIR}/packaging/icon_pngs.py
                ${PROJECT_SOURCE_DIR}/resources/code.ico ${generated}/icons
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/code.ico ${PROJECT_SOURCE_DIR}/packaging/icon_pngs.py
        COMMENT "Writing the icon as PNG images")
    add_custom_target(parvix_icon_pngs ALL DEPENDS ${icon_pngs})

    install(TARGETS parvix RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/parvix)
    install(PROGRAMS ${generated}/parvix DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The console program needs no icon and no working folder: it goes on PATH itself.
    install(TARGETS parvix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Shell completion for parvix-cli, where bash, zsh and fish look for it on Debian.
    install(FILES ${generated}/completions/parvix-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${generated}/completions/_parvix-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${generated}/completions/parvix-cli.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    install(FILES resources/code.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/parvix)
    install(FILES ${generated}/${PARVIX_APPSTREAM_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${generated}/${PARVIX_APPSTREAM_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES packaging/linux/parvix.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME parvix)
    install(FILES ${generated}/doc/copyright ${generated}/doc/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/parvix)
    install(FILES ${generated}/doc/parvix.1.gz ${generated}/doc/parvix-cli.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    foreach(size IN LISTS icon_sizes)
        install(FILES ${generated}/icons/${size}x${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME parvix.png)
    endforeach()

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The libraries it links, GTK 3 among them, become its dependencies.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # A font with the full-width digits and comma that an input method types ("１，０２４"),
    # for desktops that have none.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Jorvane <${PARVIX_CONTACT}>")
endif()

include(CPack)
