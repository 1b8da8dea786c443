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
  [[ -z "${x_session_reader_PID:-}" ]] || kill "$x_session_reader_PID" 2>/dev/null || true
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

# The pictures the server gives (xwd's files) are read by one Python process that lives as
# long as the script: a wait that looks at the screen many times then costs a grab and a
# question each time, not a converter and an interpreter started for every look.
#
#   x_session_ask QUESTION...         prints the reader's one-line answer; stops the script
#                                     when the reader cannot answer
#
# The questions, each on a picture FILE: `pixel FILE X Y` (six hex digits), `digest FILE LEFT
# TOP WIDTH HEIGHT` (the box's pixels as one digest), `colours`, `green`, `red` and `yellow` on
# a box, the whole picture when none is given (how many colours it holds, counted up to two; how
# many of its pixels are far greener, or redder, than their other channels, or far redder and
# greener than blue), and `png FILE OUT` (the picture written as a PNG file).
x_session_reader_program='
import hashlib, struct, sys, zlib

def load(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    size, pixmap_format, width, height = h[0], h[2], h[4], h[5]
    order, bits, line, masks, colours = h[7], h[11], h[12], h[14:17], h[19]
    if pixmap_format != 2 or bits not in (24, 32) or masks != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError(f"a picture of {bits} bits a pixel, masks {masks}")
    return data, size + 12 * colours, width, height, line, order, bits // 8

def rgb(picture, left, top, width, height):
    data, at, w, h, line, order, step = picture
    if left < 0 or top < 0 or width < 1 or height < 1 or left + width > w or top + height > h:
        raise ValueError(f"the box {left} {top} {width} {height} is not inside {w}x{h}")
    raw = b"".join(data[at + y * line + step * left:at + y * line + step * (left + width)]
                   for y in range(top, top + height))
    if step == 3 and order == 1:
        return raw
    out = bytearray(3 * width * height)
    r, g, b = (2, 1, 0) if order == 0 else (step - 3, step - 2, step - 1)
    out[0::3], out[1::3], out[2::3] = raw[r::step], raw[g::step], raw[b::step]
    return bytes(out)

def count(pixels, far):
    return sum(1 for at in range(0, len(pixels), 3) if far(pixels[at], pixels[at + 1], pixels[at + 2]))

def png(picture, path):
    width, height = picture[2], picture[3]
    pixels = rgb(picture, 0, 0, width, height)
    row = 3 * width
    body = b"".join(b"\0" + pixels[y * row:(y + 1) * row] for y in range(height))
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(body, 1)) + chunk(b"IEND", b""))

for question in sys.stdin:
    words = question.split()
    try:
        picture = load(words[1])
        box = [int(word) for word in words[2:6]] if words[0] != "png" else []
        box = box or [0, 0, picture[2], picture[3]]
        if words[0] == "pixel":
            answer = rgb(picture, box[0], box[1], 1, 1).hex()
        elif words[0] == "digest":
            answer = hashlib.md5(rgb(picture, *box)).hexdigest()
        elif words[0] == "colours":
            pixels = rgb(picture, *box)
            answer = "1" if pixels == pixels[:3] * (len(pixels) // 3) else "2"
        elif words[0] == "green":
            answer = count(rgb(picture, *box), lambda r, g, b: g > r + 60 and g > b + 30)
        elif words[0] == "red":
            answer = count(rgb(picture, *box), lambda r, g, b: r > g + 60 and r > b + 60)
        elif words[0] == "yellow":
            answer = count(rgb(picture, *box), lambda r, g, b: r > b + 60 and g > b + 60)
        elif words[0] == "png":
            png(picture, words[2])
            answer = "written"
        else:
            raise ValueError("no such question")
        print(answer, flush=True)
    except (OSError, ValueError, IndexError, struct.error) as e:
        print(f"error: {e}", flush=True)
'
if x_session_inside; then
  coproc x_session_reader { exec python3 -S -c "$x_session_reader_program"; }
fi
x_session_ask() {  # QUESTION...
  local answer=
  if ! { echo "$*" >&"${x_session_reader[1]}" && read -r answer <&"${x_session_reader[0]}"; }; then
    fail "the picture reader ended"
  fi
  [[ "$answer" != error:* ]] || fail "the picture reader cannot answer \"$*\": $answer"
  echo "$answer"
}
# The screen's picture as one file for questions, grabbed again for every look.
x_session_grab() {  # FILE
  for _ in 1 2 3 4 5; do
    xwd -root -silent >"$1" 2>/dev/null && [[ -s "$1" ]] && return 0
    sleep 0.1
  done
  fail "cannot read the screen"
}

# A window that goes away while the screen is read (a closing menu, say) fails that read, so it
# is tried again. Every picture's digest is kept by its file's name, so that a wait can tell the
# screen from a picture without reading the picture back.
declare -A x_session_digests=()
capture() {
  x_session_grab "$work/screen.xwd"
  x_session_ask png "$work/screen.xwd" "$1" >/dev/null
  x_session_digests[$1]=$(md5sum <"$work/screen.xwd")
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
    xwd -id "$1" -silent >"$work/painted.xwd" 2>/dev/null \
      && [[ "$(x_session_ask colours "$work/painted.xwd")" == 2 ]] && return 0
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
