#!/usr/bin/env bash
# The installed window as a user meets it: Quillmark installed into a prefix the user may not
# write, started from a read-only folder by an unprivileged user (nobody, when the test runs as
# root) under a virtual X server, driven with real clicks and keys. It opens a unit, sets the
# company, adds an entry and saves; no error box may show, and the company must land in the
# user's configuration folder. A second start must bring the stored company back: it saves a
# unit without a block, whose copyright line then carries the stored company.
# Usage: installed_window.sh BUILD_DIR TEST_DATA_DIR
set -euo pipefail
build=$1
data=$2

work=$(mktemp -d)
chmod 755 "$work"
display=
pids=()
cleanup() {
    local status=$?
    # Whatever stopped the test early, the X server's and the program's own words say why.
    if [ "$status" -ne 0 ]; then
        for log in "$work/xvfb.log" "$work/program.log"; do
            [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 20 "$log" >&2; }
        done
    fi
    # A program started through run() in the background runs under a subshell: end the
    # program (the subshell's child) as well as the subshell, or the X server outlives the test.
    for pid in "${pids[@]}"; do
        pkill -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$work/dest cmake --install "$build" --prefix /usr >/dev/null
bin=$work/dest/usr/bin
program=$bin/Quillmark
# Read-only for anyone but root; root's own folder is out of the unprivileged user's reach.
chmod -R a-w "$work/dest"

home=$work/home
units=$work/units
mkdir -m 700 "$home" "$work/runtime"
mkdir "$units"
cp "$data/full_block.pas" "$units/First.pas"
cp "$data/unit_on_line_1.pas" "$units/Second.pas"
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home" "$work/runtime" "$units"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    as_user=()
fi
run() {
    env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" \
        LANG=C.UTF-8 LC_ALL= "${as_user[@]}" "$@"
}

# The X server takes a display number no other server holds and says which once it listens.
run Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(tr -dc '0-9' <"$work/display")
[ "$display" != : ] || { echo "FAIL: the X server did not start" >&2; exit 1; }
for _ in $(seq 300); do run xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Generous waits: under the sanitizers, on a busy machine, the program can take half a minute
# to show its window.
wait_for_window() {
    local title=$1 id
    for _ in $(seq 600); do
        id=$(run xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    echo "FAIL: no window titled '$title' appeared" >&2
    return 1
}

# The error report is a message box captioned "Quillmark" (the main window is "Pascal Quillmark").
no_error_box() {
    local box
    box=$(run xdotool search --onlyvisible --name '^Quillmark$' 2>/dev/null | head -n1) || true
    [ -z "$box" ] || fail "an error box showed after $1"
}

wait_for_no_window() {
    for _ in $(seq 300); do
        run xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

wait_until() {
    for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
    return 1
}

main_window=
start_program() {
    # From the program's own read-only folder, as a menu entry or a shell there would start it.
    (cd "$bin" && run env QT_QPA_PLATFORM=xcb "$program" >>"$work/program.log" 2>&1) &
    pids+=($!)
    main_window=$(wait_for_window "Pascal Quillmark")
    menu_height=$(($(run xwininfo -id "$main_window" | awk '/Height:/ {print $2}') - 597))
}
# As a desktop starts it from a file: the unit named on the command line opens at once.
start_program_with() {
    (cd "$bin" && run env QT_QPA_PLATFORM=xcb "$program" "$1" >>"$work/program.log" 2>&1) &
    pids+=($!)
    main_window=$(wait_for_window "$(basename "$1") - Pascal Quillmark")
    menu_height=$(($(run xwininfo -id "$main_window" | awk '/Height:/ {print $2}') - 597))
}
stop_program() {
    run xdotool mousemove --window "$main_window" 300 300 key alt+F4
    # The title names the open unit: "First.pas - Pascal Quillmark".
    wait_for_no_window ".*Pascal Quillmark" || fail "the window did not close"
}
# Without a window manager the keyboard follows the pointer, so each step points first.
click_form() {
    run xdotool mousemove --window "$main_window" "$1" $(($2 + menu_height)) click 1
}
open_unit() {
    click_form 130 52
    local dialog
    dialog=$(wait_for_window "Open")
    run xdotool mousemove --window "$dialog" 20 20
    run xdotool type --delay 5 "$1"
    run xdotool key Return
    wait_for_no_window "Open" || fail "the open dialog stayed"
    sleep 0.3
}

settings=$home/.config/Quillmark/Quillmark.INI

# First start: open, a company of our own, an entry, save.
start_program
open_unit "$units/First.pas"
click_form 150 170
run xdotool key ctrl+a
run xdotool type --delay 5 "Installed Test Ltd"
# The comment line (96,248), then Add Comment (312,288).
click_form 150 258
run xdotool type --delay 5 "Installed and saved"
click_form 340 300
click_form 510 52
wait_until test -s "$settings" || fail "no settings file at $settings"
sleep 0.5
no_error_box "the first save"
stop_program

grep -q '^// .* Installed and saved'$'\r''$' "$units/First.pas" ||
    fail "First.pas lacks the new entry"
grep -qx '// Copyright (c) 2019-2024 Installed Test Ltd'$'\r' "$units/First.pas" ||
    fail "First.pas lacks the company typed"
# The recent units in their own section, the company in its own.
[ "$(cat "$settings" 2>/dev/null)" = \
  "$(printf '[Recent]\nUnit1=%s\n[Init]\nCompany=Installed Test Ltd' "$units/First.pas")" ] ||
    fail "settings file holds: $(cat "$settings" 2>/dev/null)"
# Only the program's own folder: Qt's file dialog makes ~/.config first, for its own settings.
[ "$(stat -c %a "$home/.config/Quillmark" 2>/dev/null)" = 700 ] ||
    fail "the settings folder has mode $(stat -c %a "$home/.config/Quillmark" 2>/dev/null)"
[ ! -e "$bin/Quillmark.INI" ] || fail "a settings file appeared beside the program"

# Second start: the stored company goes into the default block of a unit that has none.
start_program
open_unit "$units/Second.pas"
click_form 510 52
year=$(date +%Y)
wait_until grep -qx "// Copyright (c) $year Installed Test Ltd"$'\r' "$units/Second.pas" ||
    fail "the second start did not bring back the company: $(sed -n 5p "$units/Second.pas")"
sleep 0.5
no_error_box "the second save"
stop_program

# Third start, with the unit on the command line: it opens without the open dialog.
start_program_with "$units/Second.pas"
[ "$(run xdotool getwindowname "$main_window")" = "Second.pas - Pascal Quillmark" ] ||
    fail "the unit given on the command line did not open"
no_error_box "opening the unit given on the command line"
# Without a window manager nothing gives the window the keyboard until it is clicked (on the
# title label, which does nothing).
click_form 300 45
stop_program

if [ "$failures" -ne 0 ]; then
    echo "program output:" >&2
    cat "$work/program.log" >&2
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed window checked as $("${as_user[@]}" id -un)"
