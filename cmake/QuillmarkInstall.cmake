# Install rules and the Debian package. Included at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)
# The package's name, in lower case as Debian writes it, rather than the project's
# (CMAKE_INSTALL_DOCDIR would give share/doc/Quillmark).
set(QUILLMARK_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillmark)

set(QUILLMARK_APP_ID org.example.quillmark)
set(QUILLMARK_RESOURCES ${PROJECT_SOURCE_DIR}/src/resources)
set(QUILLMARK_ICON_SIZES 16 32 48 64 128 256)

# Man pages and the Debian changelog go out compressed, as Debian's policy asks; -n keeps the
# time stamp out so that the bytes depend on the text alone.
function(quillmark_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9nc ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
endfunction()

set(QUILLMARK_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${QUILLMARK_COMPRESSED_DIR})
set(QUILLMARK_COMPRESSED)
foreach(page Quillmark.1 quillmark-cli.1)
    quillmark_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page} ${QUILLMARK_COMPRESSED_DIR}/${page}.gz)
    list(APPEND QUILLMARK_COMPRESSED ${QUILLMARK_COMPRESSED_DIR}/${page}.gz)
endforeach()
quillmark_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
               ${QUILLMARK_COMPRESSED_DIR}/changelog.Debian.gz)
list(APPEND QUILLMARK_COMPRESSED ${QUILLMARK_COMPRESSED_DIR}/changelog.Debian.gz)
add_custom_target(quillmark_compressed ALL DEPENDS ${QUILLMARK_COMPRESSED})

# Installed programs find their libraries where the system keeps them: no search path of their
# own ($ORIGIN, which Qt's project setup adds, would load any library put beside them).
if(TARGET Quillmark)
    set_target_properties(Quillmark PROPERTIES INSTALL_RPATH "")
    install(TARGETS Quillmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${QUILLMARK_COMPRESSED_DIR}/Quillmark.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${QUILLMARK_RESOURCES}/${QUILLMARK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${QUILLMARK_RESOURCES}/${QUILLMARK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size ${QUILLMARK_ICON_SIZES})
        install(FILES ${QUILLMARK_RESOURCES}/quillmark-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME quillmark.png)
    endforeach()
    install(FILES ${QUILLMARK_RESOURCES}/quillmark.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The command-line program may be added anywhere in the tree; a deferred call runs after the
# whole top-level directory has been read, when every target exists.
function(quillmark_install_cli)
    if(TARGET quillmark-cli)
        set_target_properties(quillmark-cli PROPERTIES INSTALL_RPATH "")
        install(TARGETS quillmark-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${QUILLMARK_COMPRESSED_DIR}/quillmark-cli.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        # The completion comes from the program's own option definitions, so it is made by
        # running the program built here; bash-completion loads it by the program's name.
        if(NOT CMAKE_CROSSCOMPILING)
            set(completion ${PROJECT_BINARY_DIR}/completion/quillmark-cli)
            add_custom_command(OUTPUT ${completion}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/completion
                COMMAND quillmark-cli completion bash > ${completion}
                DEPENDS quillmark-cli
                COMMENT "Making the bash completion of quillmark-cli")
            add_custom_target(quillmark_cli_completion ALL DEPENDS ${completion})
            install(FILES ${completion}
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
        endif()
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quillmark_install_cli)

# README.md is the user's manual the window's Help opens (F1).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${QUILLMARK_COMPRESSED_DIR}/changelog.Debian.gz
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${QUILLMARK_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "Quillmark developers")
set(CPACK_PACKAGE_CONTACT "Quillmark developers <quillmark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep the copyright block of Pascal units in order")
# Lines under 80 columns, as dpkg and lintian want the package's long description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quillmark keeps the Copyright/ID comment block at the top of a Pascal unit"
    "in order: a project line, a copyright line with year and company, and below"
    "them a change log of one-line, dated entries. Open a unit, correct the"
    "fields, add change-log entries and save the unit back in place; the rest of"
    "the unit is written back as it is on disk.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in the user's language (the file dialog, the buttons of message boxes).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
