#!/usr/bin/env bash
# Kills a tree-wide `quillmark-cli entry` with SIGKILL at a random moment, again and again, and
# checks what each kill leaves: every unit must hold either its old bytes or the bytes a whole
# run writes (none cut or mixed), and the next run of the same command must finish the tree and
# leave none of the temporary files the killed run had made.
# The tree: the .pas units of the Free Pascal sources when installed (Debian package
# fpc-source), else generated units; each is first given a block of the tool's own by `adopt`,
# so that the entry writes every unit.
# Usage: scripts/kill-entry-runs.sh [BUILD_DIR]     (default: build)
# Environment: KILL_RUNS (default 20), SOURCE (default /usr/share/fpcsrc).
# Exits non-zero when a unit was cut or a temporary file outlived the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${KILL_RUNS:-20}
source_dir=${SOURCE:-/usr/share/fpcsrc}
cli=$(cd "$build" && pwd)/bin/quillmark-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-kill-entry-XXXXXX")
trap 'rm -rf "$work"' EXIT
entry=(entry --comment "Checked after a kill" --date 2026-12-16)

mkdir "$work/old"
if [ -d "$source_dir" ]; then
    (cd "$source_dir" && find . -iname '*.pas' -type f -print0 | tar --null -T - -cf -) |
        tar -xf - -C "$work/old"
else
    for i in $(seq 1 2000); do
        mkdir -p "$work/old/d$((i % 40))"
        { printf '{ unit %d of a generated tree }\nunit U%d;\ninterface\nimplementation\n' "$i" "$i"
          seq 1 $((i % 300)) | sed 's|^|// line |'
          printf 'end.\n'; } > "$work/old/d$((i % 40))/u$i.pas"
    done
fi
"$cli" adopt --no-ignore "$work/old" >/dev/null 2>&1 || [ $? -eq 1 ]
cp -r "$work/old" "$work/new"
"$cli" "${entry[@]}" --no-ignore "$work/new" >/dev/null 2>"$work/whole.err" || [ $? -eq 1 ]
# A whole run timed on a copy as warm as the killed runs' trees will be.
cp -r "$work/old" "$work/timed"
start=$(date +%s%N)
"$cli" "${entry[@]}" --no-ignore "$work/timed" >/dev/null 2>&1 || [ $? -eq 1 ]
whole_ms=$(( ($(date +%s%N) - start) / 1000000 ))
rm -rf "$work/timed"
echo "tree: $(tail -n 1 "$work/whole.err"), a whole run ${whole_ms} ms; $runs killed runs"

# Compares the tree with the old and new trees: prints "old new cut temporary".
compare() {
    python3 - "$work/old" "$work/new" "$1" <<'PY'
import os, sys
old, new, tree = sys.argv[1:4]
counts = {"old": 0, "new": 0, "cut": 0, "temporary": 0}
for folder, _, names in os.walk(tree):
    for name in names:
        path = os.path.join(folder, name)
        if name.startswith(".quillmark-"):
            counts["temporary"] += 1
            continue
        relative = os.path.relpath(path, tree)
        data = open(path, "rb").read()
        if data == open(os.path.join(new, relative), "rb").read():
            counts["new"] += 1
        elif data == open(os.path.join(old, relative), "rb").read():
            counts["old"] += 1
        else:
            counts["cut"] += 1
            print("cut:", relative, file=sys.stderr)
print(counts["old"], counts["new"], counts["cut"], counts["temporary"])
PY
}

failures=0
total_temporary=0
for run in $(seq 1 "$runs"); do
    rm -rf "$work/tree"
    cp -r "$work/old" "$work/tree"
    "$cli" "${entry[@]}" --no-ignore "$work/tree" >/dev/null 2>&1 &
    pid=$!
    # Within the first half of a whole run's time, so that most kills land mid-run.
    sleep "$(python3 -c "import random; print(random.uniform(0.01, $whole_ms / 2000))")"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read -r old new cut temporary < <(compare "$work/tree")
    total_temporary=$((total_temporary + temporary))
    "$cli" "${entry[@]}" --no-ignore "$work/tree" >/dev/null 2>&1 || [ $? -eq 1 ]
    read -r old2 new2 cut2 temporary2 < <(compare "$work/tree")
    echo "run $run: killed with $old old, $new new, $cut cut, $temporary temporary files;" \
         "after the next run $old2 old, $new2 new, $temporary2 temporary files"
    if [ "$cut" -ne 0 ] || [ "$cut2" -ne 0 ] || [ "$old2" -ne 0 ] || [ "$temporary2" -ne 0 ]; then
        failures=$((failures + 1))
    fi
done
echo "$runs killed runs: $failures failed; $total_temporary temporary files left by kills," \
     "all removed by the next run unless a run failed"
[ "$failures" -eq 0 ]
