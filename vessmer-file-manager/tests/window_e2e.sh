#!/usr/bin/env bash
# The File Manager's own window under a private X server: a prepared folder listed on the left
# and a small one on the right, the left list scrolled with the wheel, a row clicked, the
# Settings page's Emulators section opened from the menu bar, a menu of its own menu bar opened
# and an entry chosen, F10's drop-down, and the window's close request ending the program, and
# started again, Ctrl+Q ending it. A picture of the screen is kept for every step.
#
#   window_e2e.sh PROGRAM SHOTS_FOLDER
# Runs itself again under a private X server (scripts/with-x); the whole run is bounded in time.
set -euo pipefail

program=$(realpath "$1")
shots=$(realpath -m "$2")
# shellcheck source=scripts/x-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x-session.sh"

if ! x_session_inside; then
  x_session_require Xvfb xauth xdotool xwd python3
  x_session_enter 1280x1024x24 100 "$program" "$shots"
fi

rm -rf "$shots"
mkdir -p "$shots"
alive() {
  kill -0 "$pid" 2>/dev/null || fail "the File Manager ended during: $1"
}
# The step changed the screen: its picture differs from the one before.
changed_since() {
  cmp -s "$1" "$last" && fail "$2 changed nothing on the screen"
  return 0
}
# What a window manager sends when the user closes the window: WM_DELETE_WINDOW.
close_request() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = window
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
PY
}

# A private home, so that the File Manager's settings file is the run's own.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# 300 files with a folder every tenth, more than a pane shows; a hidden file; two on the right.
left="$work/disks"
right="$work/out"
mkdir -p "$left" "$right"
for i in $(seq -w 1 300); do
  if ((10#$i % 10 == 0)); then mkdir "$left/folder-$i"; else printf 'lda #%s\n' "$i" >"$left/game-$i.prg"; fi
done
printf 'x' >"$left/.hidden"
printf 'rts\n' >"$right/main.asm"
printf 'rts\n' >"$right/readme.txt"
# The shared setup names VICE's program, a file that is there.
mkdir -p "$HOME/.config/vessmer-labs"
printf '{"tools": {"vice-x64sc": {"program": "/bin/true"}}}\n' >"$HOME/.config/vessmer-labs/config.json"

(cd "$HOME" && exec "$program" "$left" "$right" >"$work/tollix.log" 2>&1) &
pid=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Tollix File Manager$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  alive "start-up"
  sleep 0.1
done
[[ -n "$window" ]] || fail "no window titled \"Tollix File Manager\""
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[[ "$geometry" == "1100x780" ]] || fail "the window is $geometry, not 1100x780"
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window"
# Both listings arrive from workers: the screen settles once they are drawn.
await_painted "$window"
settled 5
shot listed
listed=$last

# The wheel over the left list, ten notches down.
xdotool mousemove "${FM_E2E_ROW_X:-200}" "${FM_E2E_ROW_Y:-300}"
settled
xdotool click --repeat 10 --delay 30 5
await_change 30
alive "the wheel"
shot scrolled
changed_since "$listed" "the wheel"
scrolled=$last

# A click on a row under the pointer selects it.
xdotool click 1
await_change 30
alive "a row clicked"
shot row-clicked
changed_since "$scrolled" "the click on a row"

# The Settings page from the own menu bar: Help opened with the pointer, Settings… chosen, and
# the Emulators section, which only a File Manager with its own window has, shown with VICE
# ready (its program is a file of this computer) and the others not set up; Close ends it.
shot before-settings
before_settings=$last
xdotool mousemove "${FM_E2E_HELP_X:-239}" "${FM_E2E_HELP_Y:-12}" click 1
await_change 30
alive "Help opened"
shot help-open
changed_since "$before_settings" "a press on Help"
xdotool mousemove "${FM_E2E_SETTINGS_X:-266}" "${FM_E2E_SETTINGS_Y:-63}" click 1
await_change 30
alive "Help ▸ Settings… chosen"
shot settings
changed_since "$before_settings" "Help ▸ Settings…"
appearance=$last
xdotool mousemove "${FM_E2E_EMULATORS_X:-300}" "${FM_E2E_EMULATORS_Y:-211}" click 1
await_change 30
alive "the Emulators section"
shot settings-emulators
changed_since "$appearance" "the Emulators section"
emulators=$last
xdotool mousemove "${FM_E2E_CLOSE_X:-383}" "${FM_E2E_CLOSE_Y:-676}" click 1
await_change 30
alive "the Settings page closed"
shot settings-closed
changed_since "$emulators" "Close (Esc)"

# The own menu bar: its titles along the top, View opened with the pointer and its drop-down
# pictured, Hide Notices & Transfers chosen, which hides the panel along the bottom.
shot menu-bar
bar=$last
xdotool mousemove "${FM_E2E_VIEW_X:-183}" "${FM_E2E_VIEW_Y:-12}" click 1
await_change 30
alive "View opened"
shot menu-view-open
changed_since "$bar" "a press on View"
opened=$last
xdotool mousemove "${FM_E2E_HIDE_X:-260}" "${FM_E2E_HIDE_Y:-87}" click 1
await_change 30
alive "Hide Notices & Transfers chosen"
shot menu-notices-hidden
changed_since "$opened" "Hide Notices & Transfers"
cmp -s "$last" "$bar" && fail "Hide Notices & Transfers left the window as it was"
hidden=$last

# F10 opens the File menu's drop-down from the keys; Escape twice lets the bar go.
xdotool key F10
await_change 30
alive "F10"
shot menu-f10-file
changed_since "$hidden" "F10"
xdotool key Escape Escape
await_change 30
alive "Escape from the menu"
shot menu-f10-closed

# The window's close request, with nothing running, ends the program.
close_request "$window"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the close request did not end the program"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "the File Manager ended with status $status"

# Keys reach the File Manager: started again on the same folders, Ctrl+Q ends it.
(cd "$HOME" && exec "$program" "$left" "$right" >"$work/tollix.log" 2>&1) &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Tollix File Manager$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  alive "the second start-up"
  sleep 0.1
done
[[ -n "$window" ]] || fail "no window titled \"Tollix File Manager\" the second time"
xdotool windowfocus --sync "$window"
await_painted "$window"
settled 5
xdotool key ctrl+q
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "the File Manager ended with status $status after Ctrl+Q"
echo "ok: $step pictures in $shots"
