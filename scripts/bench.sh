#!/usr/bin/env bash
# Runs the benchmarks of a Release build folder and prints one table: each case's speed, its
# time as a multiple of a plain read()/write() copy of the same file, and for read plus save the
# core's peak memory (peak resident size of the driver less that of the idle driver) as a
# multiple of the file's size. Then whole processes side by side (open and save of two units, a
# long change log and a short one, against dd of their bytes flushed to disk, medians of five
# turns each) with the targets of both, and
# the window's commands on heavy units (bench/bench_save_click).
# Usage: scripts/bench.sh BUILD_DIR
# With QUILLMARK_BENCH_LARGE=1 it also saves a 6,500,000-line unit (about 440 MB) in the window
# and reports its peak memory; that takes minutes and gigabytes.
set -euo pipefail

build=${1:?usage: scripts/bench.sh BUILD_DIR}
bin=$build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-bench-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Peak resident set size of a command, in kB.
peak_kb() {
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
    awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt"
}

echo "Running the core benchmarks (log: $build/bench-core.log) ..." >&2
"$bin/bench_core" --benchmark_out="$work/core.csv" --benchmark_out_format=csv \
    >"$build/bench-core.log" 2>&1

echo "Measuring peak memory ..." >&2
idle_kb=$(peak_kb "$bin/peak_memory_driver" idle)
for lines in 1000 100000 1000000; do
    "$bin/peak_memory_driver" generate "$lines" "$work/unit.pas"
    size=$(stat -c %s "$work/unit.pas")
    used_kb=$(peak_kb "$bin/peak_memory_driver" open-and-save "$work/unit.pas" "$work/q.INI")
    echo "$lines $size $used_kb $idle_kb" >>"$work/memory.txt"
done

# Median wall time in ms of a command run five times, taken in turn with the other commands
# of the same comparison by the caller.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The two units of the whole-process targets: the generated unit of 1,000,000 lines (29 MB,
# a change log of a tenth of the lines) and a unit of 44.7 MB with a short change log (20
# entries) and a body of 67-byte lines, as units that have a long history in version control
# rather than in their block have.
"$bin/peak_memory_driver" generate 1000000 "$work/long.pas"
awk -v lines=657400 'BEGIN {
    rule = "//" sprintf("%78s", ""); gsub(/ /, "*", rule)
    printf "%s\r\n//\r\n// Short Log Project\r\n//\r\n", rule
    printf "// Copyright (c) 2019-2024 Acme Ltd\r\n"
    for (n = 0; n < 20; ++n)
        printf "// %d/%d/2024 Fixed the rounding of totals in the yearly report\r\n",
               n % 12 + 1, n % 28 + 1
    printf "unit ShortLog;\r\n"
    for (n = 26; n < lines; ++n)
        printf "    Items[I].Total := Items[I].Price * Items[I].Quantity * Factor;\r\n"
}' >"$work/short.pas"

# Peak memory of an open and save of each, less that of the idle driver, in the memory table.
for unit in long short; do
    size=$(stat -c %s "$work/$unit.pas")
    used_kb=$(peak_kb "$bin/peak_memory_driver" open-and-save "$work/$unit.pas" "$work/q.INI")
    echo "$unit $size $used_kb $idle_kb" >>"$work/memory.txt"
done

# Whole processes, five turns each, in turn with dd. An open keeps what it read for the save
# when the file is provably unchanged at the save; a unit stamped within 50 ms of the open may
# have changed unseen (racily clean) and is read again. A user's unit was not written a moment
# before it is opened, so each turn starts a quarter of a second after the one before.
echo "Comparing whole processes: open and save against a copy flushed to disk ..." >&2
: >"$work/whole.txt"
for unit in long short; do
    : >"$work/resave.txt"
    : >"$work/dd.txt"
    for run in 1 2 3 4 5; do
        sleep 0.25
        start=$(now_ms)
        "$build/tools/quillmark_resave" "$work/whole.INI" "$work/$unit.pas" >/dev/null
        echo $(( $(now_ms) - start )) >>"$work/resave.txt"
        start=$(now_ms)
        dd if="$work/$unit.pas" of="$work/$unit.copy" bs=1M conv=fsync status=none
        echo $(( $(now_ms) - start )) >>"$work/dd.txt"
    done
    echo "$unit $(stat -c %s "$work/$unit.pas") $(median <"$work/resave.txt")" \
        "$(median <"$work/dd.txt")" >>"$work/whole.txt"
    rm -f "$work/$unit.copy"
done
rm -f "$work/long.pas" "$work/short.pas"

: >"$work/window.txt"
if [ -x "$bin/bench_save_click" ]; then
    echo "Timing the window (log: $build/bench-window.log) ..." >&2
    : >"$build/bench-window.log"
    window_case() {
        local name=$1
        shift
        QT_QPA_PLATFORM=offscreen "$bin/bench_save_click" "$@" 2>>"$build/bench-window.log" \
            | sed "s/^/$name./" >>"$work/window.txt"
    }
    window_case fpc
    window_case empty empty-lines 5000000
    window_case long long-line 1000000
    window_case word long-word 1000000
    # Several minutes and gigabytes: only when asked for.
    if [ "${QUILLMARK_BENCH_LARGE:-0}" = 1 ]; then
        echo "Saving a unit of 6,500,000 lines (439 MB) in the window ..." >&2
        # The unit of the slow fault runs (scripts/fault-runs.sh): 439 MB, a change log of a
        # tenth of the lines and a body of 67-byte lines.
        awk -v lines=6500000 'BEGIN {
            rule = "//" sprintf("%78s", ""); gsub(/ /, "*", rule)
            printf "%s\r\n//\r\n// Fault Run Project\r\n//\r\n", rule
            printf "// Copyright (c) 2019-2024 Acme Ltd\r\n"
            for (n = 5; n < lines / 10; ++n)
                printf "// %d/%d/2024 Fixed the rounding of totals in the yearly report\r\n",
                       n % 12 + 1, n % 28 + 1
            printf "unit FaultRun;\r\n"
            for (n = int(lines / 10) + 1; n < lines; ++n)
                printf "    Items[I].Total := Items[I].Price * Items[I].Quantity * Factor;\r\n"
        }' >"$work/large.pas"
        QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/time.txt" \
            "$bin/bench_save_click" as-is "$work/large.pas" 2>>"$build/bench-window.log" \
            | sed "s/^/large./" >>"$work/window.txt"
        large_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
        echo "large.peakKb=$large_kb" >>"$work/window.txt"
        rm -f "$work/large.pas"
    fi
fi

awk -F, -v memory="$work/memory.txt" -v window="$work/window.txt" -v whole="$work/whole.txt" '
    function mb(bytesPerSecond) { return bytesPerSecond / 1e6 }
    BEGIN {
        while ((getline row < memory) > 0) {
            split(row, m, " ")
            coreKb = m[3] - m[4]
            peak[m[1]] = sprintf("%.2f (%.1f MB)", coreKb * 1024 / m[2], coreKb / 1024)
            peakRatio[m[1]] = coreKb * 1024 / m[2]
        }
    }
    /^"/ {
        gsub(/"/, "", $1)
        split($1, part, "/")
        sub(/^lines:/, "", part[2])
        key = part[1] "/" part[2]
        if (!(key in speed)) order[++count] = key
        speed[key] = $6
        ms[key] = $3
        if (part[1] == "copyBaseline") copy[part[2]] = $6
    }
    END {
        line = sprintf("%-34s %10s %10s %14s %22s", "case", "ms", "MB/s", "ratio to copy",
                       "peak memory / size")
        print line
        gsub(/./, "-", line)
        print line
        for (i = 1; i <= count; ++i) {
            key = order[i]
            split(key, part, "/")
            ratio = copy[part[2]] > 0 ? sprintf("%.2f", copy[part[2]] / speed[key]) : "-"
            mem = (part[1] == "openAndSave" && part[2] in peak) ? peak[part[2]] : "-"
            printf "%-34s %10.3f %10.1f %14s %22s\n", part[1] " " part[2] " lines", ms[key],
                   mb(speed[key]), ratio, mem
        }
        # The targets of a save: as fast as a durable copy, and the bytes of the unit held
        # once, on both units.
        name["long"] = "1,000,000 lines, long change log"
        name["short"] = "44.7 MB, short change log"
        while ((getline row < whole) > 0) {
            split(row, w, " ")
            printf "%-34s %10d %10.1f %14s %22s\n", "whole process: resave, " w[1], w[3],
                   w[2] / 1e3 / w[3], sprintf("%.2f (dd)", w[3] / w[4]),
                   (w[1] in peak) ? peak[w[1]] : "-"
            printf "%-34s %10d %10.1f %14s %22s\n", "whole process: dd conv=fsync, " w[1], w[4],
                   w[2] / 1e3 / w[4], "1.00 (dd)", "-"
            timeRatio[w[1]] = w[3] / w[4]
        }
        split("long short", units, " ")
        for (i = 1; i <= 2; ++i) {
            unit = units[i]
            if (unit in timeRatio)
                printf "target: open and save at most 1.30 x dd conv=fsync, %s: %.2f, %s\n",
                       name[unit], timeRatio[unit], verdict(timeRatio[unit], 1.3)
        }
        for (i = 1; i <= 2; ++i) {
            unit = units[i]
            if (unit in peakRatio)
                printf "target: peak memory at most 1.10 x the file, %s: %.2f, %s\n",
                       name[unit], peakRatio[unit], verdict(peakRatio[unit], 1.1)
        }
        if (missed)
            print "floor of a missed target, measured: docs/performance.md, \"The change log cut" \
                  " into lines without copies\" (the passes left, the read buffer, the process start)"
        while ((getline row < window) > 0) {
            split(row, kv, "=")
            shown[kv[1]] = kv[2]
        }
        windowRow("fpc", "saveClickMs", "window: Save Unit, FPC cp936.pas")
        windowRow("fpc", "shownMs", "  ... and drawn on screen")
        windowRow("fpc", "saveFilledMs", "  ... until the editor is filled")
        windowRow("fpc", "slowestStepMs", "  slowest event-loop turn, fpc")
        windowRow("empty", "openClickMs", "window: open, 5M empty lines")
        windowRow("empty", "openFilledMs", "  ... until the editor is filled")
        windowRow("empty", "saveClickMs", "window: save, 5M empty lines")
        windowRow("empty", "saveFilledMs", "  ... until the editor is filled")
        windowRow("empty", "slowestStepMs", "  slowest event-loop turn, 5M")
        windowRow("empty", "typeMs", "window: keystroke, 5M empty lines")
        windowRow("long", "openClickMs", "window: open, a 1 MB line")
        windowRow("long", "saveClickMs", "window: save, a 1 MB line")
        windowRow("long", "typeMs", "window: keystroke, a 1 MB line")
        windowRow("word", "openClickMs", "window: open, a 1 MB word")
        windowRow("word", "saveClickMs", "window: save, a 1 MB word")
        windowRow("word", "typeMs", "window: keystroke, a 1 MB word")
        windowRow("large", "openClickMs", "window: open, 439 MB unit")
        windowRow("large", "openFilledMs", "  ... until the editor is filled")
        windowRow("large", "saveClickMs", "window: save, 439 MB unit")
        windowRow("large", "saveFilledMs", "  ... until the editor is filled")
        windowRow("large", "slowestStepMs", "  slowest event-loop turn, 439 MB")
        if ("large.peakKb" in shown) {
            peakKb = shown["large.peakKb"]
            printf "%-34s %10s %10s %14s %22s\n", "  ... peak memory of the window", "-", "-",
                   "-", sprintf("%.2f (%.0f MB)", peakKb * 1024 / shown["large.bytes"],
                                peakKb / 1024)
        }
    }
    function verdict(figure, target) {
        if (figure <= target)
            return "met"
        missed = 1
        return sprintf("missed by %.0f%%", (figure / target - 1) * 100)
    }
    function windowRow(name, key, label) {
        if (!((name "." key) in shown))
            return
        value = shown[name "." key]
        bytes = shown[name ".bytes"]
        rate = sprintf("%.1f", bytes / 1e3 / value)
        if (key == "typeMs" || key == "slowestStepMs")
            rate = "-"
        printf "%-34s %10.1f %10s %14s %22s\n", label, value, rate, "-", "-"
    }
' "$work/core.csv"

# The command line over a copy of the Free Pascal sources: check, then entry, over every unit
# (.pas and .pp), with the wall time and units per second of each; then the same tree given
# blocks of the tool's own by adopt, so that entry saves every unit, against the target of
# entry within twice the time of check; then that entry run again, which writes nothing.
fpc=/usr/share/fpcsrc/3.2.2
cli=$build/bin/quillmark-cli
if [ -x "$cli" ] && [ -d "$fpc" ]; then
    echo "Timing the command line on a copy of $fpc ..." >&2
    cp -r "$fpc" "$work/fpc"
    list_units() { find "$work/fpc" -type f \( -iname '*.pas' -o -iname '*.pp' \) "$@"; }
    units=$(list_units | wc -l)
    size=$(list_units -printf '%s\n' | awk '{s += $1} END {print s}')
    printf '\n%-34s %10s %10s %14s\n' "command line, $units units" "wall s" "units/s" \
        "vs 60 ms/unit"
    declare -A walls
    for run in check entry adopt check-adopted entry-adopted entry-again; do
        case $run in
            check*) arguments=(check --year 2026 "$work/fpc") ;;
            entry|entry-adopted)
                arguments=(entry --comment "Benchmark entry $run" --date 2026-03-07 "$work/fpc") ;;
            entry-again)
                arguments=(entry --comment "Benchmark entry entry-adopted" --date 2026-03-07
                           "$work/fpc") ;;
            adopt) arguments=(adopt "$work/fpc") ;;
        esac
        /usr/bin/time -f '%e' -o "$work/cli-time.txt" "$cli" "${arguments[@]}" \
            >"$work/cli-$run.out" 2>"$work/cli-$run.err" || true
        wall=$(tail -n 1 "$work/cli-time.txt")
        walls[$run]=$wall
        awk -v run="$run" -v wall="$wall" -v units="$units" -v mb="$size" 'BEGIN {
            rate = wall > 0 ? units / wall : 0
            printf "%-34s %10.2f %10.0f %13.0fx\n", sprintf("%s (%.0f MB)", run, mb / 1e6),
                   wall, rate, rate * 0.060
        }'
        echo "  $(tail -n 1 "$work/cli-$run.err")"
    done
    awk -v entry="${walls[entry-adopted]}" -v check="${walls[check-adopted]}" 'BEGIN {
        ratio = check > 0 ? entry / check : 0
        printf "entry over check, every unit saved: %.2f (target: 2.00 at most): %s\n", ratio,
               ratio <= 2 ? "met" : "not met"
    }'

    # --changed-since with two units changed since the last commit, against a check of the
    # whole tree: medians of five runs each, taken in turn.
    echo "Timing --changed-since with two units changed ..." >&2
    git -C "$work/fpc" init -q
    git -C "$work/fpc" add -A
    git -C "$work/fpc" -c user.name=bench -c user.email=bench@example.org commit -q -m tree
    list_units | sort >"$work/units.txt"
    head -n 2 "$work/units.txt" | while read -r unit; do echo "// changed" >>"$unit"; done
    : >"$work/changed.txt"
    : >"$work/whole.txt"
    for run in 1 2 3 4 5; do
        start=$(now_ms)
        "$cli" check --changed-since HEAD "$work/fpc" >/dev/null 2>&1 || true
        echo $(( $(now_ms) - start )) >>"$work/changed.txt"
        start=$(now_ms)
        "$cli" check "$work/fpc" >/dev/null 2>&1 || true
        echo $(( $(now_ms) - start )) >>"$work/whole.txt"
    done
    changed_ms=$(median <"$work/changed.txt")
    whole_ms=$(median <"$work/whole.txt")
    awk -v changed="$changed_ms" -v whole="$whole_ms" 'BEGIN {
        ratio = whole > 0 ? changed / whole : 0
        printf "check --changed-since, 2 units changed: %d ms against %d ms for the whole " \
               "tree: %.2f (target: 0.10 at most): %s\n", changed, whole, ratio,
               ratio <= 0.1 ? "met" : "not met"
    }'
fi
