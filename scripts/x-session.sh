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
#   screen_digest                     prints the screen's pixels as one digest
#   screen_changes_from DIGEST        waits until the screen's digest is no longer DIGEST
#   settled [CALM]                    waits until the screen stands still for CALM tenths
#   await_change TENTHS [PICTURE]     waits until the screen differs from PICTURE (else `$last`),
#                                     then until it stands still
#   await_painted WINDOW              waits until the window shows its first frame
#   acted STEP COMMAND...             runs the command, then waits until the screen changes and
#                                     stands still; fails naming the step when nothing changes
# The waits are the longer the more patience `TOLLIX_E2E_PATIENCE` gives (1 unless set).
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

# How many times longer than on an idle machine a wait may last.
x_session_patience=${TOLLIX_E2E_PATIENCE:-1}

# A window that goes away while the screen is read (a closing menu, say) fails that read, so it
# is tried again. Every picture's digest is kept by its file's name, so that a wait can tell the
# screen from a picture without reading the picture back.
declare -A x_session_digests=()
capture() {
  for _ in 1 2 3 4 5; do
    if xwd -root -silent >"$work/screen.xwd" 2>/dev/null &&
      xwdtopnm <"$work/screen.xwd" 2>/dev/null | pnmtopng >"$1" 2>/dev/null && [[ -s "$1" ]]; then
      x_session_digests[$1]=$(md5sum <"$work/screen.xwd")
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

# The screen as the server holds it, as one digest (nothing converted: a wait reads it often).
screen_digest() {
  local digest
  for _ in 1 2 3 4 5; do
    digest=$(xwd -root -silent 2>/dev/null | md5sum) && [[ -n "$digest" ]] && break
  done
  echo "$digest"
}

# Waits for the screen to differ from the digest given: up to three seconds on an idle machine.
screen_changes_from() {  # DIGEST
  for _ in $(seq $((30 * x_session_patience))); do
    [[ "$(screen_digest)" != "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Waits until what the last step drew is on the screen whole: the same pixels for CALM tenths
# of a second on end (one unless told; more where a worker's answer follows the first frame),
# for at most three seconds on an idle machine. A caret's blink may keep the screen changing,
# which is why the bound ends the wait without failing: the screen is then as it stands.
settled() {  # [CALM]
  local calm=$((${1:-1} * 100000)) before now since end
  before=$(screen_digest)
  since=${EPOCHREALTIME/./}
  end=$((since + 3000000 * x_session_patience))
  while ((${EPOCHREALTIME/./} < end)); do
    sleep 0.05
    now=$(screen_digest)
    if [[ "$now" != "$before" ]]; then
      before=$now
      since=${EPOCHREALTIME/./}
    elif ((${EPOCHREALTIME/./} - since >= calm)); then
      return 0
    fi
  done
  return 0
}

# Waits for the window given to show its first frame: mapped, it is one colour until then. Up
# to ten seconds on an idle machine.
await_painted() {  # WINDOW
  for _ in $(seq $((100 * x_session_patience))); do
    xwd -id "$1" -silent 2>/dev/null | xwdtopnm 2>/dev/null | ppmhist -noheader 2>/dev/null \
      | sed -n 2p | grep -q . && return 0
    sleep 0.1
  done
  fail "the window was never drawn"
}

# Runs the command given, then waits for the screen to change from how it stood before it and
# to settle; fails, naming the step, when the screen stays as it was.
acted() {  # STEP COMMAND...
  local what=$1 before
  shift
  before=$(screen_digest)
  "$@"
  screen_changes_from "$before" || fail "$what: $* left the screen as it was"
  settled
}

# Gives up after the tenths of a second given (on an idle machine), then waits for the frame to
# settle.
await_change() {
  local tries=$1 picture=${2:-$last} before=
  [[ -n "$picture" ]] && before=${x_session_digests[$picture]:-}
  for _ in $(seq $((tries * x_session_patience))); do
    [[ "$(screen_digest)" != "$before" ]] && break
    sleep 0.1
  done
  settled
}
