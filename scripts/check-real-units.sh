#!/usr/bin/env bash
# Opens every Pascal unit below a folder (by default the Free Pascal sources, when installed),
# adds a change-log entry and saves it, each on a copy in a temporary folder, and reports:
#   - units saved, and units refused with their reasons counted (a refused unit must be
#     byte-identical to the original);
#   - units whose body (from the first line mentioning "unit") is not the original's, line for line;
#   - units whose code, as a compiler sees it (comments dropped), changed in the save, as Delphi
#     reads it (comments do not nest) or as Free Pascal does (they nest): checked by
#     tools/pascal_tokens.py, written apart from the program's own check. This must be 0.
# Usage: scripts/check-real-units.sh [--no-entry] [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
entry=(--entry)
if [ "${1-}" = "--no-entry" ]; then
    entry=()
    shift
fi
source_dir=${1:-/usr/share/fpcsrc}
build_dir=${2:-$root/build}
[ -d "$source_dir" ] || { echo "no folder $source_dir (Debian package fpc-source has one)"; exit 1; }

cmake --build "$build_dir" --target quillmark_resave >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$source_dir" -iname '*.pas' -type f | sort > "$work/list"
total=$(wc -l < "$work/list")
i=0
while read -r unit; do
    i=$((i + 1))
    cp "$unit" "$work/$i.pas"
    cp "$unit" "$work/$i.orig"
    echo "$work/$i.pas $unit" >> "$work/names"
done < "$work/list"

find "$work" -name '*.pas' -print0 | sort -zV | xargs -0 -n 200 \
    "$build_dir/tools/quillmark_resave" "${entry[@]}" "$work/settings.INI" > "$work/results"

python3 "$root/tools/summarise_resave.py" "$work" "$total"
