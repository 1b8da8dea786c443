# shellcheck shell=bash
# Sourced by the end-to-end scripts that drive the real program under a private X server. It
# gives the script a scratch folder `$work`, removed at exit together with the program's
# process `$pid` if that still runs; `fail MESSAGE`, which prints the message and the program's
# log ($work/tollix.log) and stops; and the step that runs the script again inside the server:
#
#   x_session_inside                  true when the script runs inside the server
#   x_session_require TOOL...         stops unless every tool is on PATH
#   x_session_enter SCREEN SECONDS ARGUMENTS...
#                                     runs the script again with ARGUMENTS under scripts/with-x
#                                     with that screen (WIDTHxHEIGHTxDEPTH) and a private D-Bus
#                                     session bus, the whole run bounded to SECONDS, and exits
#                                     with its status
#   shot NAME                         saves the screen as the next numbered picture
#                                     `$shots/NN-NAME.png` (the script sets `$shots`), kept in
#                                     `$last`
#   capture FILE                      writes the screen as a PNG to FILE
#   await_change TENTHS [PICTURE]     waits until the screen differs from PICTURE (else `$last`)
x_session_script=$(realpath "${BASH_SOURCE[1]}")
x_session_with_x=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/with-x

work=$(mktemp -d)
pid=
x_session_finish() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap x_session_finish EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -s "$work/tollix.log" ]] && sed 's/^/tollix: /' "$work/tollix.log" >&2
  exit 1
}

x_session_inside() {
  [[ -n "${TOLLIX_E2E_INSIDE:-}" ]]
}

x_session_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup" >&2; exit 1; }
  done
}

# Not exec: this shell stays to remove its own scratch folder when the run ends. The run has a
# private D-Bus session bus of its own: without one, Qt's D-Bus thread has libdbus start one,
# which forks the program without executing anything new, and in the sanitizer build that child
# can wait for ever on an allocator lock another thread held at the fork, so that the window
# never shows.
x_session_enter() {
  local screen=$1 seconds=$2
  shift 2
  x_session_require dbus-run-session
  local status=0
  TOLLIX_E2E_INSIDE=1 timeout --kill-after=5 "$seconds" dbus-run-session -- \
    bash "$x_session_with_x" --screen "$screen" bash "$x_session_script" "$@" || status=$?
  exit "$status"
}

# A window that goes away while the screen is read (a closing menu, say) fails that read, so it
# is tried again.
capture() {
  for _ in 1 2 3 4 5; do
    if xwd -root -silent >"$work/screen.xwd" 2>/dev/null &&
      xwdtopnm <"$work/screen.xwd" 2>/dev/null | pnmtopng >"$1" 2>/dev/null && [[ -s "$1" ]]; then
      return 0
    fi
    sleep 0.1
  done
  fail "cannot read the screen"
}

step=0
last=
shot() {
  step=$((step + 1))
  last=$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")
  capture "$last"
}

# Gives up after the tenths of a second given, then lets the frame settle.
await_change() {
  local tries=$1 before=${2:-$last}
  for _ in $(seq "$tries"); do
    capture "$work/now.png"
    cmp -s "$work/now.png" "$before" || break
    sleep 0.1
  done
  sleep 0.3
}
