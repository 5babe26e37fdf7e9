#!/usr/bin/env bash
# Runs the benchmarks of a Release build folder and prints one table: each case's speed, its
# time as a multiple of a plain read()/write() copy of the same file, and for read plus save the
# core's peak memory (peak resident size of the driver less that of the idle driver) as a
# multiple of the file's size.
# Usage: scripts/bench.sh BUILD_DIR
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

if [ -x "$bin/bench_save_click" ]; then
    echo "Timing the window's save ..." >&2
    QT_QPA_PLATFORM=offscreen "$bin/bench_save_click" >"$work/window.txt" \
        2>"$build/bench-window.log"
fi
touch "$work/window.txt"

awk -F, -v memory="$work/memory.txt" -v window="$work/window.txt" '
    function mb(bytesPerSecond) { return bytesPerSecond / 1e6 }
    BEGIN {
        while ((getline row < memory) > 0) {
            split(row, m, " ")
            coreKb = m[3] - m[4]
            peak[m[1]] = sprintf("%.2f (%.1f MB)", coreKb * 1024 / m[2], coreKb / 1024)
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
        while ((getline row < window) > 0) {
            split(row, kv, "=")
            shown[kv[1]] = kv[2]
        }
        if ("saveClickMs" in shown) {
            label = sprintf("window: Save Unit, %.1f MB unit", shown["bytes"] / 1e6)
            printf "%-34s %10.1f %10.1f %14s %22s\n", label, shown["saveClickMs"],
                   shown["bytes"] / 1e3 / shown["saveClickMs"], "-", "-"
            printf "%-34s %10.1f %10.1f %14s %22s\n", "  ... and drawn on screen",
                   shown["shownMs"], shown["bytes"] / 1e3 / shown["shownMs"], "-", "-"
        }
    }
' "$work/core.csv"

# The command line over a copy of the Free Pascal sources: check, then entry, over every unit,
# with the wall time and units per second of each.
fpc=/usr/share/fpcsrc/3.2.2
cli=$build/bin/quillmark-cli
if [ -x "$cli" ] && [ -d "$fpc" ]; then
    echo "Timing the command line on a copy of $fpc ..." >&2
    cp -r "$fpc" "$work/fpc"
    units=$(find "$work/fpc" -type f -iname '*.pas' | wc -l)
    size=$(find "$work/fpc" -type f -iname '*.pas' -printf '%s\n' | awk '{s += $1} END {print s}')
    printf '\n%-34s %10s %10s %14s\n' "command line, $units units" "wall s" "units/s" \
        "vs 60 ms/unit"
    for run in check entry; do
        case $run in
            check) arguments=(check --year 2026 "$work/fpc") ;;
            entry) arguments=(entry --comment "Benchmark entry" --date 2026-03-07 "$work/fpc") ;;
        esac
        /usr/bin/time -f '%e' -o "$work/cli-time.txt" "$cli" "${arguments[@]}" \
            >"$work/cli-$run.out" 2>"$work/cli-$run.err" || true
        wall=$(tail -n 1 "$work/cli-time.txt")
        awk -v run="$run" -v wall="$wall" -v units="$units" -v mb="$size" 'BEGIN {
            rate = wall > 0 ? units / wall : 0
            printf "%-34s %10.2f %10.0f %13.0fx\n", sprintf("%s (%.0f MB)", run, mb / 1e6),
                   wall, rate, rate * 0.060
        }'
        echo "  $(tail -n 1 "$work/cli-$run.err")"
    done
fi
