# The Windows zip (make windows-package): the window Quillmark.exe beside quillmark-cli.exe, both
# statically linked, with the command line's manual as text, the user's manual (README.md, which
# the window's Help > User's Manual opens) and the licence. Included instead of
# QuillmarkInstall.cmake in a Windows build.

# The man page as plain text with CR LF line ends, for Notepad; rendered by the build host's
# man (man-db), which `scripts/install-deps.sh windows` installs.
set(QUILLMARK_MANUAL_TEXT ${PROJECT_BINARY_DIR}/quillmark-cli.txt)
add_custom_command(OUTPUT ${QUILLMARK_MANUAL_TEXT}
    COMMAND sh -c "MANWIDTH=80 man -l -Tutf8 \"$0\" | col -bx | sed 's/$/\\r/' > \"$1\""
            ${PROJECT_SOURCE_DIR}/docs/man/quillmark-cli.1 ${QUILLMARK_MANUAL_TEXT}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/quillmark-cli.1
    COMMENT "Rendering the manual of quillmark-cli as text"
    VERBATIM)
add_custom_target(quillmark_manual_text ALL DEPENDS ${QUILLMARK_MANUAL_TEXT})

if(TARGET Quillmark)
    install(TARGETS Quillmark RUNTIME DESTINATION .)
endif()
if(TARGET quillmark-cli)
    install(TARGETS quillmark-cli RUNTIME DESTINATION .)
endif()
install(FILES ${QUILLMARK_MANUAL_TEXT} ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quillmark-${PROJECT_VERSION}-windows-x86_64)
include(CPack)
