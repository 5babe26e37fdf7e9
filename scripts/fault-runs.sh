#!/usr/bin/env bash
# The slow fault runs: a unit of several hundred megabytes, a binary file opened by mistake, a
# named pipe and a file that starts with Ctrl-Z opened as units, a disk that fills up halfway
# through a save (a small tmpfs, when this user may mount one), saves killed at random points
# (written in place and renamed into place), two saves of one unit at once, a `>>` loop
# appending to units while `entry` saves them, and the real window
# through faults between open and save, a binary file and a large unit. The quick fault runs
# are GoogleTest cases in tests/core/test_fault_runs.cpp.
# Usage: scripts/fault-runs.sh [BUILD_DIR]     (default: build; configured by `make test`)
# Environment: LARGE_LINES (default 6500000, about 300 MB), WINDOW_LINES (default the same);
# KILL_RUNS (default 200) saves in place killed, KILL_LINES (default 500000, about 33 MB) the
# unit they write, RENAME_KILL_RUNS (default 50); AT_ONCE_RUNS (default 50) pairs of saves;
# APPEND_ROUNDS (default 30) `entry` runs over the appended units;
# PARTS (default all): some of large binary nontext fulldisk kills atonce append window.
# Exits non-zero when a unit was cut or lost or a check failed.
set -euo pipefail

build=${1:-build}
large_lines=${LARGE_LINES:-6500000}
window_lines=${WINDOW_LINES:-$large_lines}
kill_runs=${KILL_RUNS:-200}
kill_lines=${KILL_LINES:-500000}
rename_kill_runs=${RENAME_KILL_RUNS:-50}
at_once_runs=${AT_ONCE_RUNS:-50}
append_rounds=${APPEND_ROUNDS:-30}
parts=${PARTS:-large binary nontext fulldisk kills atonce append window}
cd "$(dirname "$0")/.."

cmake --build "$build" --target unit_session quillmark-cli >/dev/null
if cmake --build "$build" --target help | grep -q '^window_faults:'; then
    cmake --build "$build" --target window_faults >/dev/null
fi
session=$build/tests/core/unit_session
window=$build/tests/window/window_faults
cli=$build/bin/quillmark-cli
wants() { [[ " $parts " == *" $1 "* ]]; }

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

large=$work/large.pas
if wants large; then
echo "== A unit of several hundred megabytes, opened, given an entry and saved (core)"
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
fi

if wants binary; then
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
fi

if wants nontext; then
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
# Its NUL bytes behind the Ctrl-Z give it away: a NUL anywhere refuses a file.
check "the file that starts with Ctrl-Z is refused" \
    grep -qx 'failed: This file holds NUL bytes: it is not a Pascal text unit' \
    "$work/video.out"
check "the file that starts with Ctrl-Z is as it was" cmp "$work/video.orig" "$work/video.pas"
rm -f "$work/Foo.pas" "$work/video.pas" "$work/video.orig"
echo
fi

if wants fulldisk; then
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
fi

# One `entry` run of the command line, with a fixed date, so that with_entry gives its result.
entry_run() {  # entry_run COMMENT PATH
    "$cli" entry --comment "$1" --date 2025-03-07 --date-format m/d/yyyy "$2"
}

# What a unit holds after a run that may have been killed: "old", "new" (the old unit with the
# entry) or "mixed".
unit_state() {  # unit_state UNIT OLD COMMENT
    if cmp -s "$1" "$2"; then
        echo old
    elif cmp -s "$1" <(with_entry "$2" "$3"); then
        echo new
    else
        echo mixed
    fi
}

# Sleeps a random time up to SECONDS (a decimal), as the moment a kill strikes.
random_sleep() {  # random_sleep SECONDS
    sleep "$(awk -v limit="$1" -v seed="$RANDOM$RANDOM" 'BEGIN { srand(seed);
        printf "%.3f", rand() * limit }')"
}

if wants kills; then
echo "== Saves written in place (a unit with two hard links), killed at random points" \
     "(command line)"
kills=$work/kills
mkdir -p "$kills"
unit=$kills/unit.pas
generate_unit "$kill_lines" "$unit"
ln "$unit" "$kills/second_name.pas"
cp "$unit" "$work/before.pas"
start=$(date +%s%N)
entry_run "timed run" "$unit" >/dev/null 2>&1 || true
save_seconds=$(awk -v ns="$(($(date +%s%N) - start))" 'BEGIN { printf "%.2f", ns / 1e9 }')
check "a save that is not killed writes the unit with its entry" \
    cmp <(with_entry "$work/before.pas" "timed run") "$unit"
echo "  unit: $kill_lines lines, $(stat -c %s "$unit") bytes; one save takes ${save_seconds}s;" \
     "$kill_runs runs killed after a random time up to that"
declare -A at_kill=([old]=0 [new]=0 [mixed]=0)
declare -A after_open=([old]=0 [new]=0 [mixed]=0)
journals_left=0 put_back=0 notices_wrong=0 journals_after=0 links_broken=0 show_wrote=0
for run in $(seq 1 "$kill_runs"); do
    cp "$unit" "$work/before.pas"
    "$cli" entry --comment "kill run $run" --date 2025-03-07 --date-format m/d/yyyy "$unit" \
        >/dev/null 2>&1 &
    pid=$!
    random_sleep "$save_seconds"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    state=$(unit_state "$unit" "$work/before.pas" "kill run $run")
    at_kill[$state]=$((at_kill[$state] + 1))
    journal=$(find "$kills" -name '*.quillmark-journal' | wc -l)
    journals_left=$((journals_left + journal))
    # show only reads: it tells of the stopped save and writes nothing.
    cp "$unit" "$work/at-kill.pas"
    "$cli" show "$unit" >/dev/null 2>&1 || true
    cmp -s "$unit" "$work/at-kill.pas" || show_wrote=$((show_wrote + 1))
    # A save that changes nothing (the company it has) puts the old content back first.
    notice=$("$cli" set --company "Acme Ltd" "$unit" 2>&1 >/dev/null \
             | grep -c 'was being saved when Quillmark stopped: its old content was put back' \
             || true)
    put_back=$((put_back + notice))
    after=$(unit_state "$unit" "$work/before.pas" "kill run $run")
    after_open[$after]=$((after_open[$after] + 1))
    if [ "$state" = mixed ] && { [ "$notice" -ne 1 ] || [ "$after" != old ]; }; then
        notices_wrong=$((notices_wrong + 1))
    fi
    if [ "$state" != mixed ] && [ "$notice" -ne 0 ]; then
        notices_wrong=$((notices_wrong + 1))
    fi
    journals_after=$((journals_after + $(find "$kills" -name '*.quillmark-journal' | wc -l)))
    [ "$(stat -c %h "$unit")" -eq 2 ] || links_broken=$((links_broken + 1))
done
echo "  when killed: ${at_kill[old]} old, ${at_kill[new]} new, ${at_kill[mixed]} part new and" \
     "part old; a journal was left by $journals_left"
echo "  after the next save: ${after_open[old]} old, ${after_open[new]} new," \
     "${after_open[mixed]} part new and part old; $put_back said the old content was put back;" \
     "show wrote $show_wrote units"
check "show, which only reads, wrote no unit" test "$show_wrote" -eq 0
check "every unit is old or new after the next save" test "${after_open[mixed]}" -eq 0
check "the old content was put back, with the notice, exactly where the unit was mixed" \
    test "$notices_wrong" -eq 0
check "no journal is left after the next save" test "$journals_after" -eq 0
check "the unit kept its two hard links" test "$links_broken" -eq 0

echo "  -- the same unit without its second name: written to a new file and renamed"
rm "$kills/second_name.pas"
left_behind=0 cleaned=0 mixed=0
for run in $(seq 1 "$rename_kill_runs"); do
    earlier=$(find "$kills" -name '.quillmark-*' | wc -l)
    cp "$unit" "$work/before.pas"
    "$cli" entry --comment "rename kill run $run" --date 2025-03-07 --date-format m/d/yyyy \
        "$unit" >/dev/null 2>&1 &
    pid=$!
    random_sleep "$save_seconds"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    state=$(unit_state "$unit" "$work/before.pas" "rename kill run $run")
    [ "$state" != mixed ] || mixed=$((mixed + 1))
    temps=$(find "$kills" -name '.quillmark-*' | wc -l)
    left_behind=$((left_behind + temps - earlier))
    if [ "$temps" -gt 0 ]; then
        cp "$unit" "$work/before.pas"
        entry_run "after rename kill run $run" "$unit" >/dev/null 2>&1 || true
        if [ "$(find "$kills" -name '.quillmark-*' | wc -l)" -eq 0 ] \
            && cmp -s <(with_entry "$work/before.pas" "after rename kill run $run") "$unit"; then
            cleaned=$((cleaned + temps))
        fi
    fi
done
echo "  $rename_kill_runs runs killed: $mixed units mixed; $left_behind temporary files left" \
     "(each a whole copy of the unit), $cleaned removed by the next save;" \
     "$(find "$kills" -name '.quillmark-*' | wc -l) in the folder at the end"
check "no unit written by rename is mixed" test "$mixed" -eq 0
check "every temporary file left by a kill is removed by the next save in the folder" \
    test "$cleaned" -eq "$left_behind"
rm -rf "$kills"
echo
fi

if wants atonce; then
echo "== Two saves of one unit started together (command line), $at_once_runs times"
both=0 one_refused=0 lost=0 other=0
for run in $(seq 1 "$at_once_runs"); do
    rm -rf "$work/atonce"
    mkdir "$work/atonce"
    cp tests/data/full_block.pas "$work/atonce/unit.pas"
    "$cli" entry --comment "entry A $run" "$work/atonce/unit.pas" >"$work/a.out" 2>&1 &
    pid_a=$!
    "$cli" entry --comment "entry B $run" "$work/atonce/unit.pas" >"$work/b.out" 2>&1 &
    pid_b=$!
    rc=0
    wait "$pid_a" || rc=$?
    echo "$rc" >"$work/a.rc"
    rc=0
    wait "$pid_b" || rc=$?
    echo "$rc" >"$work/b.rc"
    saved=0
    for who in a b; do
        comment="entry $(echo "$who" | tr ab AB) $run"
        present=$(grep -c "$comment" "$work/atonce/unit.pas" || true)
        if [ "$(cat "$work/$who.rc")" -eq 0 ]; then
            saved=$((saved + 1))
            [ "$present" -eq 1 ] || lost=$((lost + 1))
        elif grep -q -e 'was changed by another program since it was opened' \
                -e 'was changed by another program during the save' "$work/$who.out"; then
            [ "$present" -eq 0 ] || other=$((other + 1))
        else
            other=$((other + 1))
        fi
    done
    if [ "$saved" -eq 2 ]; then both=$((both + 1)); else one_refused=$((one_refused + 1)); fi
done
echo "  both saved with both entries: $both; one refused (\"changed by another program since it" \
     "was opened\" or \"during the save\"): $one_refused; an entry reported saved and lost:" \
     "$lost; anything else: $other"
check "no entry reported saved is lost" test "$lost" -eq 0
check "every run ends with both saved or one refused" test "$other" -eq 0
echo
fi

if wants append; then
echo "== A >> loop appends to 20 units while entry saves them, $append_rounds runs (command line)"
appends=$work/appends
mkdir -p "$appends/units"
for i in $(seq 1 20); do cp tests/data/full_block.pas "$appends/units/u$i.pas"; done
(
    n=0
    while [ ! -e "$appends/stop" ]; do
        for i in $(seq 1 20); do printf '// appended %d\r\n' "$n" >>"$appends/units/u$i.pas"; done
        n=$((n + 1))
        echo "$n" >"$appends/count"
    done
) &
appender=$!
changed=0 refused_during=0
for run in $(seq 1 "$append_rounds"); do
    "$cli" entry --comment "append run $run" "$appends/units" >"$appends/out" 2>&1 || true
    changed=$((changed + $(grep -c 'changed' "$appends/out" || true)))
    refused_during=$((refused_during + $(grep -c 'during the save' "$appends/out" || true)))
done
touch "$appends/stop"
wait "$appender" || true
count=$(cat "$appends/count")
lost=0
for i in $(seq 1 20); do
    present=$(grep -c '^// appended ' "$appends/units/u$i.pas" || true)
    lost=$((lost + count - present))
done
echo "  $count lines appended to each unit; outcome lines naming a change: $changed;" \
     "refused as changed during the save: $refused_during; lines lost: $lost"
check "no appended line is lost" test "$lost" -eq 0
rm -rf "$appends"
echo
fi

if wants window; then
echo "== The real window (offscreen)"
if [ -x "$window" ]; then
    if [ "$window_lines" != "$large_lines" ] || [ ! -f "$large" ]; then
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
fi

if [ "$failures" -eq 0 ]; then
    echo "All fault runs passed."
else
    echo "$failures check(s) FAILED."
    exit 1
fi
