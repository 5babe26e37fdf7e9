#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack, lists it with dpkg-deb and runs
# lintian on it: the package must be named and versioned from the project, hold the programs
# stripped, have its library dependencies worked out, and show no lintian error.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
    cat "$out/cpack.log" >&2
    exit 1
}
deb=$out/quillmark_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillmark ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Section)" = devel ] || fail "Section: $(field Section)"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
        fail "Depends lacks $library"
done

dpkg-deb --contents "$deb" | tee "$out/contents" | awk '{print $1, $6}'
# Both programs, when the build has the command line.
programs=()
[ -e "$build/bin/quillmark-cli" ] &&
    programs=(./usr/bin/quillmark-cli ./usr/share/man/man1/quillmark-cli.1.gz)
for path in "${programs[@]}" ./usr/bin/Quillmark ./usr/share/applications/org.example.quillmark.desktop \
            ./usr/share/metainfo/org.example.quillmark.metainfo.xml \
            ./usr/share/icons/hicolor/48x48/apps/quillmark.png \
            ./usr/share/icons/hicolor/scalable/apps/quillmark.svg \
            ./usr/share/man/man1/Quillmark.1.gz ./usr/share/doc/quillmark/copyright \
            ./usr/share/doc/quillmark/changelog.Debian.gz; do
    awk '{print $6}' "$out/contents" | grep -qxF "$path" || fail "the package lacks $path"
done
awk '$2 != "root/root" {print}' "$out/contents" | grep . && fail "files not owned by root"

dpkg-deb --extract "$deb" "$out/root"
for program in "$out"/root/usr/bin/*; do
    file -b "$program" | grep -q ', stripped' || fail "$(basename "$program") is not stripped"
done

echo "lintian:"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$out/lintian"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || fail "lintian failed with status $status"
grep '^E:' "$out/lintian" && fail "lintian reports errors"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package $(basename "$deb") checked"
