# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix threads flavour, which
# std::thread and std::mutex need). Programs are linked statically: quillmark-cli.exe runs
# without any DLL beside it. Tests run under Wine where it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMARK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMARK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMARK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLMARK_MINGW_TRIPLET}-windres)

# The cross compiler's own folders first; headers-only packages (CLI11, nlohmann-json) are
# taken from the host's /usr, so /usr is searched as well, for headers and CMake packages only.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMARK_MINGW_TRIPLET} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# -O2 rather than -O3: at -O3 this GCC (12) warns falsely on std::string's own code
# (-Wrestrict on "text" + std::string, -Wmaybe-uninitialized in tables of strings).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Release build")

find_program(QUILLMARK_WINE NAMES wine wine64)
if(QUILLMARK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_WINE})
endif()
