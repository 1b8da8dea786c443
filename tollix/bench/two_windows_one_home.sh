#!/usr/bin/env bash
# Two programs on one home in real windows, each step pictured and the settings files kept
# after it: what one window saved, seen after the other window's saves.
#
#   two_windows_one_home.sh BUILD_FOLDER OUT_FOLDER ROUND
#
# BUILD_FOLDER is a build's folder (build/default); OUT_FOLDER receives the pictures
# (NN-step.png) and, after each step, every settings file of the private home (files/NN-step/).
# ROUND is one of:
#   bookmarks  two File Manager windows: a bookmark made in the first, then a folder opened in
#              the second
#   pins       two workbenches on one project: a pin in each, a theme chosen in the first, the
#              second ends, then the first
#   font       the workbench and the editor's own window: two Ctrl++ in the editor, the editor
#              ends, then the workbench
#   lock       the shared setup's lock held by another process for 20 s while Settings ▸
#              Machine saves a tool location, Down pressed 1.5 s after Save: timeline.txt logs
#              each change of the screen and where the window's thread waits in the kernel;
#              pictures 3 s after Save and after the lock is let go
# Each round has a home of its own; nothing outside OUT_FOLDER and a scratch folder is touched.
set -euo pipefail

build=$(realpath "$1")
out=$(realpath -m "$2")
round=$3
shots=$out
# shellcheck source=scripts/x-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x-session.sh"

if ! x_session_inside; then
  x_session_require Xvfb xauth xdotool xwd python3 flock timeout
  x_session_enter 1024x768x24 240 "$build" "$out" "$round"
fi

tollix=$build/tollix/tollix
file_manager=$build/vessmer-file-manager/vessmer-file-manager-window
editor=$build/vessmer-editor/vessmer-editor-window

rm -rf "$out"
mkdir -p "$out/files"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export HOME="$work/home"
mkdir -p "$HOME"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The programs this round started, by name: each one's process and its window.
declare -A pids=() windows=()
ended() {
  local name
  for name in "${!pids[@]}"; do kill "${pids[$name]}" 2>/dev/null || true; done
  x_session_finish
}
trap ended EXIT

# Starts a program as NAME and waits for its window (its process's first visible window).
start() {  # NAME PROGRAM ARGUMENTS...
  local name=$1
  shift
  "$@" >"$out/$name.log" 2>&1 </dev/null &
  pids[$name]=$!
  local window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --pid "${pids[$name]}" 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "${pids[$name]}" 2>/dev/null || fail "$name ended during start-up"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "$name showed no window"
  windows[$name]=$window
  await_painted "$window"
  settled 3
}
# Puts NAME's window on top and gives it the keyboard.
front() {  # NAME
  kill -0 "${pids[$1]}" 2>/dev/null || fail "$1 is no longer running"
  if ! xdotool windowraise "${windows[$1]}" 2>/dev/null; then
    # A window the program replaced: its process's visible one now.
    windows[$1]=$(xdotool search --onlyvisible --pid "${pids[$1]}" 2>/dev/null | head -n 1 || true)
    [[ -n "${windows[$1]}" ]] || fail "$1 shows no window"
    xdotool windowraise "${windows[$1]}"
  fi
  xdotool windowfocus --sync "${windows[$1]}"
  settled
}
# Sends keys to NAME's window.
to() {  # NAME KEYS...
  local name=$1
  shift
  front "$name"
  xdotool key --delay 80 "$@"
  settled 3
}
# Ends NAME with Ctrl+Q, sent again every two seconds, for at most twenty.
quit() {  # NAME
  local name=$1
  front "$name"
  for i in $(seq 0 199); do
    # The window may be gone by the time a repeated key reaches it.
    ((i % 20 == 0)) && { xdotool key --window "${windows[$name]}" ctrl+q 2>/dev/null || true; }
    kill -0 "${pids[$name]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${pids[$name]}" 2>/dev/null && fail "$name did not end on Ctrl+Q"
  wait "${pids[$name]}" || true
  unset "pids[$name]"
  settled
}
# Pictures the screen as STEP and keeps a copy of every settings file of the home beside it.
kept() {  # STEP
  shot "$1"
  local into
  into=$(printf '%s/files/%02d-%s' "$out" "$step" "$1")
  mkdir -p "$into"
  (cd "$HOME" && find . -path ./project -prune -o -path ./left -prune -o -path ./right -prune \
    -o -type f -size -200k -print0 | xargs -0r cp --parents -t "$into")
}

case $round in
  bookmarks)
    mkdir -p "$HOME/left/inner" "$HOME/right/inner"
    start one "$file_manager" "$HOME/left" "$HOME/right"
    start two "$file_manager" "$HOME/left" "$HOME/right"
    kept both-open
    to one ctrl+d
    # The bookmark is in the file before the second window moves: otherwise the first
    # window's save could come last and hide what the second one wrote.
    for _ in $(seq 100); do
      grep -qsA1 '"bookmarks": \[' "$HOME/.config/vessmer-file-manager/config.json" \
        | grep -q '{' && break
      sleep 0.1
    done
    kept one-bookmarked-left
    # The second window opens the folder under the left list's cursor.
    to two Down Return
    kept two-opened-a-folder
    quit two
    quit one
    kept both-ended
    ;;
  pins | font | lock)
    mkdir -p "$HOME/project"
    for file in main f1 f2 f3 f4 f5 f6; do printf 'rts\n' >"$HOME/project/$file.asm"; done
    ;;&
  pins)
    start a "$tollix" "$HOME/project"
    to a Escape
    start b "$tollix" "$HOME/project"
    to b Escape
    kept both-open
    # The Explorer lists f1 … f6 and main.asm a row apart: a click selects a row (and opens
    # its file, which takes the keys), the toolbar's pin button pins it.
    front a
    xdotool mousemove 60 161 click 1
    settled 3
    xdotool mousemove 140 75 click 1
    settled 3
    kept a-pinned-f2
    front b
    xdotool mousemove 60 231 click 1
    settled 3
    xdotool mousemove 140 75 click 1
    settled 3
    kept b-pinned-f6
    to a ctrl+alt+t
    kept a-theme-cycled
    quit b
    kept b-ended
    quit a
    kept a-ended
    ;;
  font)
    start workbench "$tollix" "$HOME/project"
    to workbench Escape
    start editor "$editor" "$HOME/project/main.asm"
    kept both-open
    to editor ctrl+plus ctrl+plus
    kept editor-larger
    quit editor
    kept editor-ended
    quit workbench
    kept workbench-ended
    ;;
  lock)
    start workbench "$tollix" "$HOME/project"
    to workbench Escape
    kept open
    to workbench ctrl+comma
    kept settings
    # The Machine page's tool locations: a click into the VICE field, a path typed.
    to workbench Down Down
    xdotool mousemove 540 375 click 1
    settled
    xdotool type --delay 40 /opt/tools/x64sc
    settled 3
    kept tool-typed
    setup=$HOME/.config/vessmer-labs/config.json
    mkdir -p "$(dirname "$setup")"
    flock "$setup.lock" sleep 20 &
    holder=$!
    sleep 0.5
    front workbench
    # Save, then Down a second and a half later: every change of the screen is logged with its
    # time from the Save, and the screen pictured three seconds after it and after the lock
    # is let go.
    saved_at=${EPOCHREALTIME/./}
    xdotool mousemove 200 666 click 1
    before=$(screen_digest)
    down_sent=
    pictured=
    : >"$out/timeline.txt"
    while (((${EPOCHREALTIME/./} - saved_at) < 24000000)); do
      now=$(((${EPOCHREALTIME/./} - saved_at) / 1000))
      if [[ -z "$down_sent" ]] && ((now >= 1500)); then
        xdotool key Down
        down_sent=$now
        echo "$now ms: Down sent" >>"$out/timeline.txt"
      fi
      digest=$(screen_digest)
      # Where the window's own thread waits in the kernel: a blocked lock shows there.
      waits=$(cat "/proc/${pids[workbench]}/wchan" 2>/dev/null || true)
      if [[ "$digest" != "$before" || "$waits" != "${waited:-}" ]]; then
        echo "$now ms: the screen $([[ "$digest" != "$before" ]] && echo changed || echo stood)," \
          "the window's thread waits in ${waits:-nothing}" >>"$out/timeline.txt"
        before=$digest
        waited=$waits
      fi
      if [[ -z "$pictured" ]] && ((now >= 3000)); then
        kept three-seconds-after-save
        pictured=1
      fi
      sleep 0.1
    done
    kill -0 "$holder" 2>/dev/null && echo "the lock was still held at 24 s" >>"$out/timeline.txt"
    wait "$holder" || true
    settled 3
    kept lock-released
    # A refused Save leaves the dialog open on its drafts: Escape dismisses it.
    to workbench Escape
    quit workbench
    ;;
  *)
    fail "no round $round"
    ;;
esac
