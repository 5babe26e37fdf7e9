#!/usr/bin/env bash
# Installs the Debian packages Quillmark needs to build, test and run, skipping the ones present.
# Usage: scripts/install-deps.sh [build|test|bench|fuzz|screenshot|package|windows]...
# (default: build test)
set -euo pipefail

# qt6-tools-dev and qt6-l10n-tools make the window's translations (Qt Linguist's CMake
# functions, lupdate, lrelease); qt6-translations-l10n brings Qt's own, for its dialogs.
# libssl-dev: libcrypto's HMAC binds a save's journal to its writer; libxxhash-dev sums its
# blocks.
build_pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
            qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
            libgl-dev fonts-dejavu-core libcli11-dev nlohmann-json3-dev libssl-dev
            libxxhash-dev)
# The install and package tests check what `make package` builds and drive the installed window,
# also as a desktop starts it (gtk-launch and xdg-open, from xdg-utils and libgtk-3-bin, under
# the openbox window manager).
package_pkgs=(dpkg-dev file desktop-file-utils appstream lintian man-db xdg-utils openbox
              libgtk-3-bin)
# The Windows build: the MinGW-w64 cross compiler (posix threads), Wine to run its tests, and
# GoogleTest's sources (googletest, in /usr/src/googletest), built with the cross compiler;
# man and col (man-db, bsdextrautils) render the zip's manual as text; a scripted user drives
# Quillmark.exe under Wine on a virtual display (xvfb, xdotool).
windows_pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest
              libcli11-dev nlohmann-json3-dev python3 man-db bsdextrautils xvfb xdotool)
# fp-compiler: the code guard's test compiles its fixtures with the real Free Pascal compiler.
# strace: the command line's test makes the disk report failed flushes.
# python3-jsonschema: the command line's SARIF output is checked against the SARIF schema.
# zsh, fish: the completion scripts are parsed by their shells.
# The Windows group too: `make test` runs the Windows tests under Wine.
test_pkgs=(libgtest-dev libgmock-dev xvfb xauth python3 git patch acl strace xdotool x11-utils
           librsvg2-bin fp-compiler python3-jsonschema zsh fish
           "${package_pkgs[@]}" "${windows_pkgs[@]}")
bench_pkgs=(libbenchmark-dev time)
fuzz_pkgs=(clang libclang-rt-14-dev)
screenshot_pkgs=(xvfb xauth imagemagick x11-utils xdotool)

wanted=()
[ $# -gt 0 ] || set -- build test
for group in "$@"; do
    case "$group" in
        build) wanted+=("${build_pkgs[@]}") ;;
        test) wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
        bench) wanted+=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
        fuzz) wanted+=("${fuzz_pkgs[@]}") ;;
        screenshot) wanted+=("${build_pkgs[@]}" "${screenshot_pkgs[@]}") ;;
        package) wanted+=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
        windows) wanted+=("${windows_pkgs[@]}") ;;
        *) echo "install-deps.sh: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        case " ${missing[*]-} " in *" $pkg "*) ;; *) missing+=("$pkg") ;; esac
    fi
done

[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "install-deps.sh: missing packages (${missing[*]}) and no sudo to install them" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
