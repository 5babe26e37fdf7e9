#!/usr/bin/env bash
# Starts Quillmark under a virtual X server with a sample unit, adds a change-log entry and
# photographs the window: docs/screenshot.png at the normal size, and with --enlarged also
# docs/screenshot-enlarged.png with the window made larger from outside. With SCREENSHOT_LANG
# set to another language (de_DE.UTF-8), the window speaks it: docs/screenshot-de.png.
# Usage: [SCREENSHOT_LANG=de_DE.UTF-8] scripts/screenshot.sh [--enlarged]   (after a build)
set -euo pipefail
cd "$(dirname "$0")/.."

enlarged=false
[ "${1-}" = --enlarged ] && enlarged=true
program=build/bin/Quillmark
[ -x "$program" ] || { echo "screenshot.sh: build first ($program is missing)" >&2; exit 1; }

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${app_pid-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${x_pid-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A window of its own, found by its title once the X server shows it.
wait_for_window() {
    local title=$1 id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    echo "screenshot.sh: no window titled '$title' appeared" >&2
    return 1
}

cp tests/data/full_block.pas "$work/Demo.pas"
# The program keeps its settings beside itself: run a copy, so no real settings are touched.
cp "$program" "$work/Quillmark"
# Texts and dates follow SCREENSHOT_LANG (US English unless given). The unit opens from the
# command line, as a file manager would hand it over.
lang=${SCREENSHOT_LANG:-en_US.UTF-8}
suffix=
case "$lang" in en_*|C|C.*|POSIX) ;; *) suffix=-${lang%%_*} ;; esac
LANG=$lang LC_ALL='' LANGUAGE='' XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb \
    "$work/Quillmark" "$work/Demo.pas" >/dev/null 2>&1 &
app_pid=$!
main_window=$(wait_for_window "Demo.pas - Pascal Quillmark")

# Without a window manager the keyboard follows the pointer, so each step points first.
menu_height=$(($(xwininfo -id "$main_window" | awk '/Height:/ {print $2}') - 597))
click_form() {
    xdotool mousemove --window "$main_window" "$1" $(($2 + menu_height)) click 1
}

# A comment typed into edtComm (96,248), and Enter, which adds it as "Add Comment" does.
click_form 150 258
xdotool type --delay 5 "Window screenshot for the README"
xdotool key Return
sleep 0.5

shoot() {
    local window=$1 out=$2 geometry
    geometry=$(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
             /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}')
    import -window root -crop "$geometry" +repage "$out"
    echo "wrote $out ($geometry)"
}

mkdir -p docs
shoot "$main_window" "docs/screenshot$suffix.png"
if $enlarged; then
    xdotool windowsize "$main_window" 1000 800
    sleep 0.5
    shoot "$main_window" "docs/screenshot$suffix-enlarged.png"
fi
