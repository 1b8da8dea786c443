#!/usr/bin/env bash
# The real program under a private X server, driven by typed keys and the pointer: the start
# page, opening a file through the real file dialog, Vim keys that edit it, a split, a save, the
# file's bytes, a status message too long for the bar, a menu command run from the keyboard,
# the settings page switching to the Standard keys and saved, text typed with them and Ctrl+S,
# Go to Line, typing after Escape on a menu opened by the pointer, two new tabs grouped by
# dragging one onto the other, a tab's colour picker, the settings page with a font size step
# dismissed by Escape, and Quit. A picture of the screen is kept for every step.
#
#   window_e2e.sh TOLLIX SHOTS_FOLDER
# Runs itself again under a private X server (scripts/with-x); the whole run is bounded in time.
set -euo pipefail

tollix=$(realpath "$1")
shots=$(realpath -m "$2")
# shellcheck source=scripts/x-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/x-session.sh"

if ! x_session_inside; then
  x_session_require Xvfb xauth xdotool xwd python3
  x_session_enter 1024x768x24 100 "$tollix" "$shots"
fi

rm -rf "$shots"
mkdir -p "$shots"
alive() {
  kill -0 "$pid" 2>/dev/null || fail "tollix ended during: $1"
}
# Waits for the file to hold exactly `$1` after the step named `$2`, pictured as `$3`.
saved_as() {
  local expected=$1 actual
  for _ in $(seq 50); do
    [[ "$(cat "$file"; printf x)" == "${expected}x" ]] && break
    sleep 0.1
  done
  await_change 10
  alive "$2"
  shot "$3"
  actual=$(cat "$file"; printf x)
  [[ "$actual" == "${expected}x" ]] \
    || fail "the file holds $(printf %q "${actual%x}"), not $(printf %q "$expected")"
}
keys() {
  xdotool key --delay 40 "$@"
}
typed() {
  xdotool type --delay 40 "$1"
}

# A private home: the editor's settings file and the file to edit live there.
export HOME="$work/home"
mkdir -p "$HOME/src"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
file="$HOME/src/prog.asm"
printf 'lda #1\nrts\n' >"$file"

# Started from the home, where the file dialog then opens.
(cd "$HOME" && exec "$tollix" >"$work/tollix.log" 2>&1) &
pid=$!

# Only once it is mapped: the window exists, with its title, a moment before it is shown, and
# focusing it then fails.
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Tollix 0\.5\.0-beta\.7$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  alive "start-up"
  sleep 0.1
done
[[ -n "$window" ]] || fail "no window titled \"Tollix 0.5.0-beta.7\""
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == "1024x768" ]] || fail "the window is $geometry, not 1024x768"
xdotool windowfocus --sync "$window"
await_painted "$window"
settled
shot start-page
start_page=$last

# The editor opens its own file dialog for Ctrl+O: a second window of the program.
keys ctrl+o
dialog=
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n 1 || true)
  [[ -n "$dialog" ]] && break
  alive "Ctrl+O"
  sleep 0.1
done
[[ -n "$dialog" ]] || fail "Ctrl+O showed no file dialog"
settled
shot open-dialog
typed "$file"
settled
shot path-typed
keys Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$dialog" || break
  sleep 0.1
done
# The start page gives way to the file once the helper has read it: first to "Loading
# prog.asm…", which takes no keys, then to the text with its first line number in the gutter.
await_change 50 "$start_page"
gutter_drawn() {
  x_session_grab "$work/look.xwd"
  [[ "$(x_session_ask colours "$work/look.xwd" 4 72 14 14)" == 2 ]]
}
for _ in $(seq $((50 * x_session_patience))); do
  gutter_drawn && break
  alive "loading the file"
  sleep 0.1
done
gutter_drawn || fail "the file's text did not show"
settled
alive "opening the file"
shot file-open

# Vim keys (the profile a new editor starts with): append to the first line, then copy the
# second line below itself.
keys A
typed " ; load"
keys Escape j y y p
await_change 30
alive "editing"
shot vim-edited

typed ":vsp"
keys Return
await_change 30
alive ":vsp"
shot split

typed ":w"
keys Return
saved_as $'lda #1 ; load\nrts\nrts\n' ":w" saved

# A status message longer than the bar has room for ends in an ellipsis before the title and
# the fields after it; the next key clears it.
typed ":renumber 10 a-step-that-is-no-line-number-and-far-too-long-for-the-status-bar-of-this-window-to-show-whole"
keys Return
await_change 30
alive "a long status message"
shot status-long-message

# The menu bar by keys alone: F10 focuses "File", five steps right reach "View", the first
# step down opens it on "Split Left/Right", and Enter runs it.
keys F10
await_change 20
alive "F10"
shot menu-focused
keys Right Right Right Right Right Down
await_change 20
alive "the menu keys"
shot menu-view-open
keys Return
await_change 30
alive "the menu command"
shot menu-split

# The settings page switches the keys to the Standard profile and saves it; text typed then
# goes straight into the document, and Ctrl+S writes it. The page's card is 900 by 680,
# centred: STANDARD and Save stand at these places in it at size 15.
keys ctrl+comma
await_change 30
alive "opening the settings"
xdotool mousemove 430 222 click 1
await_change 20
alive "choosing the Standard keys"
shot settings-standard
xdotool mousemove 103 697 click 1
await_change 30
alive "saving the settings"
shot settings-saved
config="$HOME/.config/vessmer-editor/config.json"
grep -Eq '"keymap_profile": *"(standard|Standard)"' "$config" 2>/dev/null \
  || fail "the settings file does not hold the Standard keys: $(cat "$config" 2>/dev/null)"
keys ctrl+Down  # the document end
typed "nop"
keys ctrl+s
saved_as $'lda #1 ; load\nrts\nrts\nnop' "Ctrl+S" standard-saved

# Go to Line: Ctrl+L opens the "line" prompt, the digits stay in it, Enter goes to the line,
# where the next letter is typed; Escape closes a second prompt without moving.
keys ctrl+l
typed "2"
await_change 20
alive "the go-to-line prompt"
shot go-to-line-typed
keys Return
typed "X"
keys ctrl+l
typed "4"
keys Escape
keys ctrl+s
saved_as $'lda #1 ; load\nXrts\nrts\nnop' "Go to Line" go-to-line-done

# Escape on an open menu leaves its title focused; a click into the text gives the keys back
# to the text, so what is typed then is not lost.
xdotool mousemove 20 13 click 1
await_change 20
alive "opening the File menu"
shot menu-open-by-pointer
keys Escape
await_change 20
alive "Escape on the open menu"
shot menu-escaped
acted "a click into the text" xdotool mousemove 600 400 click 1
keys ctrl+Down
typed "Y"
keys ctrl+s
saved_as $'lda #1 ; load\nXrts\nrts\nnopY' "typing after Escape on a menu" menu-escaped-typed

# Two new tabs; the last is dragged onto the first, which groups them; a right press on a tab
# opens its colour picker. Tabs sit in the strip under the menu bar.
keys ctrl+t ctrl+t
await_change 30
alive "new tabs"
shot new-tabs
strip_y=44  # below the 26-pixel menu bar
drag() {  # from x to x, along the strip, in small steps as a hand moves
  local from=$1 to=$2
  xdotool mousemove "$from" "$strip_y"
  settled
  xdotool mousedown 1
  local x
  for ((x = from; x != to; x += (to > from ? 10 : -10))); do
    (( (to > from && x > to) || (to < from && x < to) )) && break
    xdotool mousemove "$x" "$strip_y"
    sleep 0.02
  done
  xdotool mousemove "$to" "$strip_y"
  settled
  shot "$3"
  xdotool mouseup 1
}
before_drag=$last
drag "${TOLLIX_E2E_LAST_TAB_X:-400}" 70 dragging
await_change 30 "$before_drag"
alive "dragging a tab"
shot grouped
xdotool mousemove 70 "$strip_y" click 3
await_change 30
alive "the colour picker"
shot colour-picker
keys Escape
xdotool mousemove 600 400
await_change 10
shot picker-closed
before_settings=$last

# Ctrl+, opens the settings page; its "+" beside the font size grows the text at once, and
# Escape dismisses the page with every field put back. The page's card is 900 by 680, centred
# in the window; the "+" stands 397 by 97 pixels from its corner at size 15.
keys ctrl+comma
await_change 30
alive "Ctrl+,"
shot settings-open
settings_open=$last
cmp -s "$settings_open" "$before_settings" && fail "Ctrl+, showed no settings page"
xdotool mousemove $((62 + 397)) $((44 + 97)) click 1
await_change 30
alive "the font size step"
shot settings-font-grown
cmp -s "$last" "$settings_open" && fail "the font size step changed nothing"
keys Escape
xdotool mousemove 600 400
await_change 30
alive "dismissing the settings"
shot settings-dismissed
cmp -s "$last" "$before_settings" || fail "Escape did not put the window back as it was"

# Nothing is unsaved: Quit ends the program (asked again while the save is still reported).
for _ in 1 2 3; do
  keys ctrl+q
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "tollix ended with status $status"
echo "ok: $step pictures in $shots"
