#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr, as the package does, and checks every
# file that lands there: the list itself, the desktop entry and metainfo against the desktop's
# own validators, the icon at each size, the man pages and the package documents.
# Usage: check_installed_files.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
usr=$dest/usr
app=org.example.quillmark

expected=(
    bin/Quillmark
    share/applications/$app.desktop
    share/doc/quillmark/changelog.Debian.gz
    share/doc/quillmark/copyright
    share/doc/quillmark/README.md
    share/icons/hicolor/scalable/apps/quillmark.svg
    share/man/man1/Quillmark.1.gz
    share/metainfo/$app.metainfo.xml
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/quillmark.png")
done
# The command-line program is installed whenever the build has it.
if [ -e "$build/bin/quillmark-cli" ]; then
    expected+=(bin/quillmark-cli share/man/man1/quillmark-cli.1.gz
               share/bash-completion/completions/quillmark-cli)
fi
diff -u <(printf '%s\n' "${expected[@]}" | sort) \
        <(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
    fail "the installed files differ from the list above (- expected, + installed)"

for program in Quillmark quillmark-cli; do
    [ -e "$usr/bin/$program" ] || continue
    [ -x "$usr/bin/$program" ] || fail "bin/$program is not executable"
    # An installed program must not look for libraries in the build tree.
    if readelf -d "$usr/bin/$program" | grep -E 'RPATH|RUNPATH'; then
        fail "bin/$program keeps a library search path"
    fi
done

desktop=$usr/share/applications/$app.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $app.desktop"
# A file manager offers Quillmark for a Pascal unit and hands it the file's path.
for line in 'Type=Application' 'Name=Quillmark' 'Exec=Quillmark %f' 'Icon=quillmark' \
            'Categories=Development;' 'MimeType=text/x-pascal;' 'Terminal=false'; do
    grep -qxF "$line" "$desktop" || fail "$app.desktop lacks the line $line"
done
for key in GenericName Comment Keywords; do
    grep -q "^$key=." "$desktop" || fail "$app.desktop has no $key"
done

metainfo=$usr/share/metainfo/$app.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $app.metainfo.xml"
grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app.desktop"
grep -qF '<release version="1.0.0" date="2026-12-16">' "$metainfo" ||
    fail "the metainfo lacks release 1.0.0"

for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/quillmark.png
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "${size}x${size} icon: $(file -b "$png")"
done
# The scalable icon is the same drawing as the PNGs: drawn at 256 pixels it differs from the
# 256-pixel PNG only along the edges, where the two renderers smooth differently.
svg=$usr/share/icons/hicolor/scalable/apps/quillmark.svg
rsvg-convert -w 256 -h 256 "$svg" -o "$dest/svg-256.png"
# (compare's status says only whether the images differ at all.)
difference=$(compare -metric RMSE "$dest/svg-256.png" \
    "$usr/share/icons/hicolor/256x256/apps/quillmark.png" null: 2>&1 || true)
difference=$(sed 's/.*(\(.*\))/\1/' <<<"$difference")
awk -v d="$difference" 'BEGIN { exit !(d < 0.1) }' ||
    fail "the SVG icon differs from the 256-pixel PNG (RMSE $difference)"

for page in "$usr"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    gzip -t "$page" || fail "$name.1.gz is no gzip file"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $name.1: $warnings"
    lexgrog "$page" | grep -qF "\"$name - " || fail "$name.1 has no NAME line for $name"
done

doc=$usr/share/doc/quillmark
grep -q '^License: Expat' "$doc/copyright" || fail "copyright names no licence"
zcat "$doc/changelog.Debian.gz" | head -n1 | grep -q '^quillmark (1\.0\.0-1) ' ||
    fail "changelog.Debian.gz does not start with quillmark (1.0.0-1)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all installed files checked"
