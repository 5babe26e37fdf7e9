#!/usr/bin/env bash
# The slow fault runs: a unit of several hundred megabytes, a binary file opened by mistake, a
# named pipe and a file that starts with Ctrl-Z opened as units, a disk that fills up halfway
# through a save (a small tmpfs, when this user may mount one), and the real window through
# faults between open and save, a binary file and a large unit. The quick fault runs are
# GoogleTest cases in tests/core/test_fault_runs.cpp.
# Usage: scripts/fault-runs.sh [BUILD_DIR]     (default: build; configured by `make test`)
# Environment: LARGE_LINES (default 6500000, about 300 MB), WINDOW_LINES (default the same).
# Exits non-zero when a unit was cut or lost or a check failed.
set -euo pipefail

build=${1:-build}
large_lines=${LARGE_LINES:-6500000}
window_lines=${WINDOW_LINES:-$large_lines}
cd "$(dirname "$0")/.."

cmake --build "$build" --target unit_session window_faults >/dev/null
session=$build/tests/core/unit_session
window=$build/tests/window/window_faults

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-fault-runs-XXXXXX")
mounted=
cleanup() {
    [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

saved_status="Saving your Copyright/ID block comment"
failures=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        echo "  ok: $what"
    else
        echo "  FAILED: $what"
        failures=$((failures + 1))
    fi
}

# A unit in the saved form: the five-line head, a change log of a tenth of the lines, then the
# body, CR LF after every line.
generate_unit() {  # generate_unit LINES PATH
    awk -v lines="$1" 'BEGIN {
        rule = "//" sprintf("%78s", ""); gsub(/ /, "*", rule)
        printf "%s\r\n//\r\n// Fault Run Project\r\n//\r\n", rule
        printf "// Copyright (c) 2019-2024 Acme Ltd\r\n"
        for (n = 5; n < lines / 10; ++n)
            printf "// %d/%d/2024 Fixed the rounding of totals in the yearly report\r\n",
                   n % 12 + 1, n % 28 + 1
        printf "unit FaultRun;\r\n"
        for (n = int(lines / 10) + 1; n < lines; ++n)
            printf "    Items[I].Total := Items[I].Price * Items[I].Quantity * Factor;\r\n"
    }' >"$2"
}

# The unit as a save with one new entry writes it: the entry below the change log's first line.
with_entry() {  # with_entry ORIGINAL COMMENT
    awk -v entry="// 3/7/2025 $2" 'NR == 7 { print entry "\r" } { print }' "$1"
}

peak_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }
elapsed() { awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$1"; }

echo "== A unit of several hundred megabytes, opened, given an entry and saved (core)"
large=$work/large.pas
generate_unit "$large_lines" "$large"
cp "$large" "$work/large.orig"
size=$(stat -c %s "$large")
echo "  unit: $large_lines lines, $size bytes"
start=$(date +%s%N)
cp "$large" "$work/large.copy"
copy_seconds=$(awk -v ns="$(($(date +%s%N) - start))" 'BEGIN { printf "%.2f", ns / 1e9 }')
rm "$work/large.copy"
/usr/bin/time -v -o "$work/time.txt" "$session" "$large" "$work/q.INI" "fault run entry" \
    | sed 's/^/  /'
echo "  took $(elapsed "$work/time.txt") (cp of the same file: ${copy_seconds}s);" \
     "peak memory $(peak_kb "$work/time.txt") kB =" \
     "$(awk -v kb="$(peak_kb "$work/time.txt")" -v size="$size" \
            'BEGIN { printf "%.2f", kb * 1024 / size }') x the file's size"
check "the saved unit is the original with the entry and nothing else" \
    cmp <(with_entry "$work/large.orig" "fault run entry") "$large"
rm -f "$work/large.orig"

echo
echo "== A binary file opened by mistake (core): /bin/ls"
cp /bin/ls "$work/ls.pas"
"$session" "$work/ls.pas" "$work/q.INI" | sed 's/^/  /' || true
unit_line=$(grep -a -n -i -m1 'unit' /bin/ls | cut -d: -f1)
first_nul=$(head -n "$((unit_line - 1))" /bin/ls | tail -n +6 | grep -a -n -m1 -P '\x00' \
    | cut -d: -f1 || true)
echo "  size before $(stat -c %s /bin/ls), after $(stat -c %s "$work/ls.pas");" \
     "the first line that mentions \"unit\" is line $unit_line, the first change-log line" \
     "with a NUL byte is change-log line ${first_nul:-none}"

echo
echo "== Files that are no text unit (core): a named pipe, a video that starts with Ctrl-Z"
mkfifo "$work/Foo.pas"
timeout 10 "$session" "$work/Foo.pas" "$work/q.INI" >"$work/pipe.out" || true
sed 's/^/  /' "$work/pipe.out"
not_regular='This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit'
check "the named pipe is refused at once, without waiting for a writer" \
    grep -qxF "failed: $not_regular" "$work/pipe.out"
{ printf '\032\105\337\243'; head -c 200000 /dev/urandom; } >"$work/video.pas"
cp "$work/video.pas" "$work/video.orig"
"$session" "$work/video.pas" "$work/q.INI" >"$work/video.out" || true
sed 's/^/  /' "$work/video.out"
check "the file that starts with Ctrl-Z is refused" \
    grep -qx 'failed: This file starts with a Ctrl-Z byte: it is not a Pascal text unit' \
    "$work/video.out"
check "the file that starts with Ctrl-Z is as it was" cmp "$work/video.orig" "$work/video.pas"
rm -f "$work/Foo.pas" "$work/video.pas" "$work/video.orig"

echo
echo "== The disk fills up halfway through a save (a 2 MiB tmpfs)"
disk=$work/disk
mkdir -p "$disk"
if mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
    mounted=$disk
    generate_unit 9000 "$disk/unit.pas"
    cp "$disk/unit.pas" "$work/small.orig"
    unit_size=$(stat -c %s "$disk/unit.pas")
    # Leave less room than a second copy of the unit needs (the save writes the new unit beside
    # the old one before it replaces it), more than a settings file does.
    free_kb=$(df -k --output=avail "$disk" | tail -1)
    filler_kb=$((free_kb - unit_size / 2048))
    dd if=/dev/zero of="$disk/filler" bs=1k count="$filler_kb" status=none 2>/dev/null || true
    echo "  unit $unit_size bytes; room left $(df -k --output=avail "$disk" | tail -1) kB"
    "$session" "$disk/unit.pas" "$work/q.INI" "entry on a full disk" | sed 's/^/  /' || true
    check "the unit on the full disk is as it was" cmp "$work/small.orig" "$disk/unit.pas"
    check "no temporary file is left on the full disk" \
        test "$(ls -A "$disk" | sort | tr '\n' ' ')" = "filler unit.pas "
    rm "$disk/filler"
    "$session" "$disk/unit.pas" "$work/q.INI" "entry with room again" | sed 's/^/  /' || true
    check "with room again the save writes the unit with its entry" \
        cmp <(with_entry "$work/small.orig" "entry with room again") "$disk/unit.pas"
    umount "$disk"
    mounted=
else
    echo "  skipped: this user may not mount a tmpfs (the GoogleTest fault runs cover a full"
    echo "  disk with RLIMIT_FSIZE instead)"
fi

echo
echo "== The real window (offscreen)"
if [ -x "$window" ]; then
    if [ "$window_lines" != "$large_lines" ]; then
        generate_unit "$window_lines" "$large"
    fi
    mkdir -p "$work/window"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/time.txt" "$window" "$work/window" \
        tests/data/full_block.pas /bin/ls "$large" 2>"$work/window.err" | tee "$work/window.out" \
        | sed 's/^/  /'
    echo "  window run took $(elapsed "$work/time.txt"), peak memory" \
         "$(peak_kb "$work/time.txt") kB"
    check "the window reported each fault and stayed usable" \
        test "$(grep -o 'window responds: yes' "$work/window.out" | wc -l)" -eq 5
    check "the unit came back whole after each fault and was saved once" \
        test "$(grep -c "unit as before: yes.*status \"$saved_status\", new entry in the unit 1 time" \
                "$work/window.out")" -eq 2
else
    echo "  skipped: the window is not built in $build"
fi

echo
if [ "$failures" -eq 0 ]; then
    echo "All fault runs passed."
else
    echo "$failures check(s) FAILED."
    exit 1
fi
