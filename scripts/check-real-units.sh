#!/usr/bin/env bash
# Checks the program against every Pascal unit below a folder (by default the Free Pascal
# sources, when installed), each on a copy in a temporary folder. Two modes:
#
# - (default) opens each copy, adds a change-log entry and saves it, through the program's own
#   read and save (tools/quillmark_resave), and reports units saved and refused (by reason; a
#   refused unit must be byte-identical to the original), and every saved unit whose body bytes
#   differ from the original's, that has a line changed which is not the tool's own (lines 3
#   and 5 in the tool's form, and the change log, where the entry goes), or whose code as a
#   compiler sees it changed, as Delphi reads it (comments do not nest) or as Free Pascal does
#   (they nest). Each of these must be 0.
# - --adopt: runs the real quillmark-cli over the copies: adopt, then entry twice, and reports
#   every unit that lost one of its original lines (line end included; a diff against the
#   original must show added lines only) or whose code changed. Both must be 0.
# - --encodings: as --adopt, on the units that are not UTF-8 (8-bit code pages), with an entry
#   holding "Übernahme Müller": each unit must give that text back in its own encoding
#   (show --json reads it), besides the checks of --adopt.
#
# The checks (tools/summarise_resave.py, tools/pascal_tokens.py) are written apart from the
# program's own rules.
# Usage: scripts/check-real-units.sh [--no-entry | --adopt | --encodings] [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=entry
case "${1-}" in
    --no-entry) mode=plain; shift ;;
    --adopt) mode=adopt; shift ;;
    --encodings) mode=encodings; shift ;;
esac
source_dir=${1:-/usr/share/fpcsrc}
build_dir=${2:-$root/build}
[ -d "$source_dir" ] || { echo "no folder $source_dir (Debian package fpc-source has one)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find "$source_dir" -iname '*.pas' -type f | sort > "$work/list"
if [ "$mode" = encodings ]; then
    python3 -c 'import sys
for path in sys.stdin.read().splitlines():
    try:
        open(path, "rb").read().decode("utf-8")
    except UnicodeDecodeError:
        print(path)' < "$work/list" > "$work/list.8bit"
    mv "$work/list.8bit" "$work/list"
fi
total=$(wc -l < "$work/list")
i=0
while read -r unit; do
    i=$((i + 1))
    cp "$unit" "$work/$i.pas"
    cp "$unit" "$work/$i.orig"
    echo "$work/$i.pas $unit" >> "$work/names"
done < "$work/list"

if [ "$mode" = adopt ] || [ "$mode" = encodings ]; then
    cmake --build "$build_dir" --target quillmark-cli >/dev/null
    cli="$build_dir/bin/quillmark-cli"
    # A status of 1 says that some units were refused or had findings; that is counted below.
    "$cli" adopt "$work" > "$work/adopt.out" 2>&1 || [ $? -eq 1 ]
    echo "adopt: $(tail -n 1 "$work/adopt.out")"
    for copy in "$work"/*.pas; do cp "$copy" "${copy%.pas}.adopted"; done
    for run in 1 2; do
        comment="Checked with Quillmark, run $run"
        [ "$mode" = encodings ] && comment="Übernahme Müller, run $run"
        "$cli" entry --comment "$comment" --date 2026-12-16 --date-format yyyy-mm-dd "$work" \
            > "$work/entry$run.out" 2>&1 || [ $? -eq 1 ]
        echo "entry $run: $(tail -n 1 "$work/entry$run.out")"
    done
    if [ "$mode" = encodings ]; then
        "$cli" show --json "$work" > "$work/show.json" 2>/dev/null || true
        python3 -c 'import json, sys
units = json.load(open(sys.argv[1]))
wanted = "// 2026-12-16 \u00dcbernahme M\u00fcller, run 2"
wrong = [unit["path"] for unit in units if not unit.get("changelog")
         or unit["changelog"][1] != wanted or unit["encoding"] in ("utf-8",)]
names = {}
print("read back: %d of %d units give the entry back in %s"
      % (len(units) - len(wrong), len(units),
         ", ".join(sorted({unit["encoding"] or "?" for unit in units}))))
for path in wrong:
    print("  not read back:", path)' "$work/show.json"
    fi
    python3 "$root/tools/summarise_resave.py" --adopt "$work" "$total"
    exit
fi

cmake --build "$build_dir" --target quillmark_resave >/dev/null
entry=()
[ "$mode" = entry ] && entry=(--entry)
find "$work" -name '*.pas' -print0 | sort -zV | xargs -0 -n 200 \
    "$build_dir/tools/quillmark_resave" "${entry[@]}" "$work/settings.INI" > "$work/results"

python3 "$root/tools/summarise_resave.py" "$work" "$total"
