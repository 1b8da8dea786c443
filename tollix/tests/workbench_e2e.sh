#!/usr/bin/env bash
# The real program from its command line. Without a display the windowed mode ends with an
# "Error: " line and status 1; the helper switch counts only right after the program path; the
# discovery report wins over the manifest dump in either order; and under a private X server the
# window appears titled and sized, pictured, and ends with status 0 on Ctrl+Q, also when an
# option spelled with a capital letter stands on the line as an ordinary argument; a first
# start greets with the setup chooser and Escape shows the start page; Ctrl+Shift+N, Help ▸ About and Help ▸ Report a Problem open
# their dialogs over a dimmed window and Escape closes each; Power Off of the Machine menu asks
# first, over a dimmed window, and Escape closes the question without sending anything; a file
# clicked in the Explorer opens in the editor and Ctrl+Shift+L shows its Outline; Ctrl+Shift+D
# shows the Docs tab of a C64 project, a typed "kernal" lists its hits and a click opens the
# first; Ctrl+Alt+T repaints the window in the next colour theme; Help ▸ Keyboard Shortcuts
# lists each group's keys as Down and Up step through the groups, and Escape and Ctrl+Shift+H
# close it; Ctrl+, opens Settings over a project, ↓ and ↑ page through it and Escape closes
# it; on an Amiga target's Target page the deploy line follows the typed run arguments;
# Ctrl+Shift+B without a project is refused on the bottom panel's bar, and a copy of the C64
# ACME sample in a git repository builds with acme and shows the Build, Source Control and
# Search tabs; a copy of it whose own .git names a clean filter and a hook is read without
# starting either, the tab saying it is not trusted, Stage there is refused with the trust
# question, and Trust stages through both; a copy whose origin is a bare repository inside it,
# named by a local path, has its Push refused on the bar without running that repository's
# hooks; a first start's chooser ticks the Commodore 64 and
# sets it up, the wizard
# looking for the tools and then showing its Languages step; another first start sets up the
# MEGA65, whose Real hardware step listens for a MEGA65 and then says nothing answered; and
# the Commodore 64's wizard walked to its first program checks the tools with acme, copies the
# sample twice and opens it; the wizard's C64 Ultimate and Apollo steps save a host (and a
# drawer) and check them against loopback stand-ins; a new Amiga project, with FS-UAE set up, runs
# on FS-UAE with F5, its program copied into the deploy folder, the status line warning in one
# line while the configuration mounts no hard drive there and not once it does; a file nobody may
# read, opened with Ctrl+O from the start page, is refused in red on the bottom panel's bar; the
# Outline tab shown at the default sidebar width is whole; Report a Problem in a window 520 pixels
# high fits it; in the window's first size the File Manager tab's pane toolbars scroll sideways to
# their last buttons, a long listing keeps its place across its row menu and a dialog, and a
# conflict question asked below three finished copies scrolls into view.
#
#   workbench_e2e.sh TOLLIX SHOTS_FOLDER
# Runs its windowed part again under a private X server (scripts/with-x); the whole run is
# bounded in time.
set -euo pipefail

# How many times longer than on an idle machine each wait may last: a sanitizer build, or a
# loaded machine, starts and draws many times slower. Waits end as soon as what they wait for
# is there, so only a failing run takes the longer time.
patience=${TOLLIX_E2E_PATIENCE:-3}
# The number of tries of a wait that makes N tries on an idle machine.
tries() {
  echo $(($1 * patience))
}

tollix=$(realpath "$1")
shots=$(realpath -m "$2")
# shellcheck source=scripts/x-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x-session.sh"

# A private home for every run: no settings, no shared setup, no session.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Runs the program with empty standard input and the arguments given, bounded in time; leaves
# the status in `status` and the two outputs in $work/out and $work/err.
run() {
  status=0
  timeout --kill-after=2 "$(tries 20)" "$tollix" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
}
expect_run() {  # STATUS STDOUT STDERR-FIRST-LINE-PREFIX ARGUMENTS...
  local want_status=$1 want_out=$2 want_err=$3
  shift 3
  run "$@"
  local shown
  shown=$(printf '%q ' "$@")
  [[ $status -eq $want_status ]] \
    || fail "tollix $shown ended with $status, not $want_status; stderr: $(cat "$work/err")"
  [[ "$(cat "$work/out")" == "$want_out" ]] \
    || fail "tollix $shown printed on standard output: $(cat "$work/out")"
  if [[ -z "$want_err" ]]; then
    [[ ! -s "$work/err" ]] || fail "tollix $shown printed on standard error: $(cat "$work/err")"
  else
    grep -q "^${want_err}" "$work/err" \
      || fail "tollix $shown: no line beginning \"$want_err\" on standard error: $(cat "$work/err")"
  fi
}

if ! x_session_inside; then
  x_session_require Xvfb xauth xdotool xwd xwdtopnm pamcut pamdepth python3 timeout setpriv ss fs-uae

  # The console modes, and the windowed mode with no display to open on.
  # With no shared setup file the report reads an empty one and searches this computer: its
  # search list, one line per known tool in the catalogue's order (a word padded to nine
  # characters, continuation lines behind eleven blanks), then the tool-manifest status.
  expect_report() {  # ARGUMENTS...
    run "$@"
    [[ $status -eq 0 ]] || fail "tollix $* ended with $status; stderr: $(cat "$work/err")"
    [[ ! -s "$work/err" ]] || fail "tollix $* printed on standard error: $(cat "$work/err")"
    python3 - "$work/out" <<'PY' || fail "tollix $* printed no tool report: $(cat "$work/out")"
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[:3] == ["Tollix — tool discovery", "", "Searched:"], lines[:3]
at = 3
while lines[at].startswith("  ") and lines[at] not in ("  …then PATH", "  (PATH not consulted)"):
    at += 1
assert lines[at] in ("  …then PATH", "  (PATH not consulted)") and lines[at + 1] == "", lines[at]
at += 2
assert lines[-1] == "" and lines[-2].startswith("Tool manifest: "), lines[-2:]
names = ["Java runtime", "KickAssembler", "ACME assembler", "vasm (m68k, mot syntax)",
         "vbcc driver (vc)", "petcat", "VICE x64sc", "Xemu xmega65", "MEGA65 etherload",
         "MEGA65 mega65_ftp", "FS-UAE", "FS-UAE Launcher", "Amiberry", "WinUAE"]
word = re.compile(r"^(OK       |FOUND    |NOT IT   |BROKEN   |NO JAVA  |TOO OLD  |BLOCKED  |MISSING  )(.*)$")
seen = []
for line in lines[at:-2]:
    if line.startswith(" " * 11):
        assert seen, line
        continue
    m = word.match(line)
    assert m, line
    seen.append(next(n for n in sorted(names, key=len, reverse=True) if m.group(2).startswith(n)))
assert seen == names, seen
PY
  }
  (
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    # The dump: the built-in tool tables as one pretty JSON document with sorted keys, 24
    # entries and one final line feed.
    run --embedded-manifest
    python3 - "$work/out" <<'PY' || fail "--embedded-manifest printed no manifest document"
import json, sys
raw = open(sys.argv[1], "rb").read()
document = json.loads(raw)
assert len(document["pins"]) == 24, len(document["pins"])
assert raw.decode() == json.dumps(document, indent=2, sort_keys=True) + "\n"
PY
    manifest=$(cat "$work/out")
    # The helper, with nothing to read, ends at once with status 0 and says nothing.
    expect_run 0 "" "" --zqm-fs-helper
    expect_run 0 "" "" --zqm-fs-helper --discover
    expect_run 0 "" "" --zqm-fs-helper --embedded-manifest
    # Elsewhere on the line it is an ordinary argument: the report, or the windowed mode.
    expect_report --discover --zqm-fs-helper
    expect_report project --zqm-fs-helper --discover
    expect_run 1 "" "Error: " project --zqm-fs-helper
    # The report wins over the dump in either order; each alone prints its own line.
    expect_report --discover
    expect_run 0 "$manifest" "" --embedded-manifest
    expect_report --discover --embedded-manifest
    expect_report --embedded-manifest --discover
    # A shared setup file that is not an object stops the report with its reason.
    setup_file="$HOME/.config/vessmer-labs/config.json"
    mkdir -p "${setup_file%/*}" && echo '[]' > "$setup_file"
    expect_run 1 "" "the setup file $setup_file cannot be read (the top level is not a JSON object)" \
      --discover
    rm "$setup_file"
    # Written with a capital letter, an option is no option.
    expect_run 1 "" "Error: " --Discover
    expect_run 1 "" "Error: " --Zqm-fs-helper
    expect_run 1 "" "Error: " --embedded-Manifest
    # No display: the windowed mode stops with the toolkit's words.
    expect_run 1 "" "Error: "
    QT_QPA_PLATFORM=xcb expect_run 1 "" "Error: "
  )

  # A screen larger than the window, so that the window's own size is what is seen.
  x_session_enter 1280x1024x24 "$(tries 200)" "$tollix" "$shots"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
rm -rf "$shots"
mkdir -p "$shots"
alive() {
  kill -0 "$pid" 2>/dev/null || fail "tollix ended during: $1"
}
# The colour of one pixel of the window, as six hex digits.
window_pixel() {  # X Y
  xwd -id "$window_id" -silent >"$work/window.xwd" 2>/dev/null || return 1
  x_session_ask pixel "$work/window.xwd" "$1" "$2"
}
# The sum of a colour's three channels, from six hex digits.
brightness() {
  echo $((16#${1:0:2} + 16#${1:2:2} + 16#${1:4:2}))
}

# Waits for the command to succeed: up to ten seconds on an idle machine.
eventually() {
  for _ in $(seq "$(tries 100)"); do "$@" && return 0; sleep 0.1; done
  return 1
}
pixel_is() {  # X Y COLOUR
  [[ "$(window_pixel "$1" "$2")" == "$3" ]]
}
pixel_is_not() {  # X Y COLOUR
  [[ "$(window_pixel "$1" "$2")" != "$3" ]]
}
# Whether the screen's box LEFT TOP WIDTH HEIGHT holds more than one colour: a line of text
# drawn there, not the plain background alone.
box_drawn() {  # LEFT TOP WIDTH HEIGHT
  x_session_grab "$work/look.xwd"
  [[ "$(x_session_ask colours "$work/look.xwd" "$@")" == 2 ]]
}
# The screen's pixels in the box LEFT TOP WIDTH HEIGHT, as one digest.
region() {  # LEFT TOP WIDTH HEIGHT
  x_session_grab "$work/look.xwd"
  x_session_ask digest "$work/look.xwd" "$@"
}
# Waits for the box LEFT TOP WIDTH HEIGHT to differ from the digest given: up to two seconds on
# an idle machine.
changes_from() {  # DIGEST LEFT TOP WIDTH HEIGHT
  for _ in $(seq "$(tries 20)"); do
    [[ "$(region "$2" "$3" "$4" "$5")" != "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}
# Whether the box LEFT TOP WIDTH HEIGHT holds the green of a success line: some thirty pixels
# far greener than they are red or blue (the accent's teal is nearly as blue as green).
green_in() {  # LEFT TOP WIDTH HEIGHT
  x_session_grab "$work/look.xwd"
  local green
  green=$(x_session_ask green "$work/look.xwd" "$@") || return 1
  ((green >= 30))
}
# What the program is started through: nothing, unless a round says otherwise.
launch=()
# Starts the program with the arguments given, waits for its window, checks the title and the
# size, and pictures it as `$1`.
open_window() {
  local name=$1
  shift
  "${launch[@]}" "$tollix" "$@" >"$work/tollix.log" 2>&1 </dev/null &
  pid=$!
  local window=
  for _ in $(seq "$(tries 100)"); do
    window=$(xdotool search --onlyvisible --name '^Tollix 0\.5\.0-beta\.7$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    alive "start-up"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "no window titled \"Tollix 0.5.0-beta.7\""
  local geometry
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [[ "$geometry" == "1024x768" ]] || fail "the window is $geometry, not 1024x768"
  xdotool windowfocus --sync "$window"
  window_id=$window
  await_painted "$window"
  settled
  alive "showing the window"
  shot "$name"
}

# Ends the program with the keys given (Ctrl+Q unless told), expecting status 0. A loaded
# machine may still be starting the loop when the first key arrives: the keys are sent again
# every two seconds until the program has ended, for at most ten on an idle machine.
quit_window() {
  local keys=${1:-ctrl+q}
  for i in $(seq 0 "$(($(tries 100) - 1))"); do
    # shellcheck disable=SC2086 # one word per key
    (( i % 20 == 0 )) && xdotool key --delay 40 $keys
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
  local status=0
  wait "$pid" || status=$?
  pid=
  [[ $status -eq 0 ]] || fail "tollix ended with status $status after Ctrl+Q"
}

# Opens the window for the arguments given, pictured as `$1`, and ends it. `close_keys`, when
# set, are the keys sent instead of Ctrl+Q alone; `menu_keys`, when set, are sent after the
# first picture, and the screen is pictured again as `menu_shot`.
window_round() {
  open_window "$@"
  if [[ -n "${menu_keys:-}" ]]; then
    # shellcheck disable=SC2086 # one word per key
    acted "the menu keys" xdotool key --delay 120 $menu_keys
    alive "the menu keys"
    shot "$menu_shot"
  fi
  quit_window "${close_keys:-ctrl+q}"
}

# A first start (nothing set up, no recent project) greets with the setup chooser over a
# dimmed start page; Escape puts it away and shows the start page: the banner's block letters
# in the accent colour where the column begins, against the page's plain background. Ctrl+Q
# ends the program at once.
open_window no-project
dimmed=$(window_pixel 980 700)
for i in $(seq 0 "$(($(tries 50) - 1))"); do
  ((i % 10 == 0)) && xdotool key Escape
  [[ "$(window_pixel 980 700)" != "$dimmed" ]] && break
  sleep 0.1
done
alive "Escape on the chooser"
shot no-project-chooser-escaped
page=$(window_pixel 980 700)
(($(brightness "$dimmed") < $(brightness "$page"))) \
  || fail "the first start's window is not dimmed beneath the chooser: #$dimmed, then #$page"
lit=0
for x in $(seq 236 16 436); do [[ "$(window_pixel "$x" 75)" != "$page" ]] && lit=$((lit + 1)); done
((lit >= 4)) || fail "no start page banner: $lit of 13 points differ from #$page"
quit_window
# "--Discover" is no option but a name in the working folder, which then opens as a project;
# its entry file is there, so nothing is unsaved and Ctrl+Q ends the program at once.
mkdir -p "$work/capital"
printf 'rts\n' >"$work/capital/main.asm"
cd "$work/capital"
window_round capital-option --Discover
cd "$work"

# A folder without a project file: its entry, main.asm, is not there yet and opens as an
# empty buffer nobody typed into, so Ctrl+Q ends the program without asking.
mkdir -p "$work/fresh"
window_round fresh-folder "$work/fresh"

# The same folder typed at. Escape on a menu opened by the pointer leaves its title focused; a
# click into the text gives the keys back, so the typed text is saved. Go to Line from the Find
# menu takes its digits and lands on the line; a long status message is pictured.
entry="$work/fresh/main.asm"
keys() {
  xdotool key --delay 40 "$@"
}
typed() {
  xdotool type --delay 40 "$1"
}
holds() {  # waits for the entry file to hold exactly `$1`
  for _ in $(seq "$(tries 50)"); do
    [[ "$(cat "$entry" 2>/dev/null; printf x)" == "${1}x" ]] && return 0
    sleep 0.1
  done
  fail "main.asm holds $(printf %q "$(cat "$entry" 2>/dev/null)"), not $(printf %q "$1")"
}

# A dialog opened by the keys given lies over a dimmed window: a card inside its padding at
# the point given, the window dimmed beneath it at a second point. Escape closes it and the
# window is as it was. F10 arms the bar, Left goes round to Help, Down opens it on its first
# entry, Keyboard Shortcuts…, a second Down passes the separator to Report a Problem…, and Up
# goes round to its last, About Tollix.
dialog_round() {  # NAME X Y KEYS...
  local name=$1 x=$2 y=$3
  shift 3
  open_window "$name-before"
  local card_before window_before
  card_before=$(window_pixel "$x" "$y")
  window_before=$(window_pixel 900 600)
  xdotool key --delay 120 "$@"
  eventually pixel_is_not "$x" "$y" "$card_before" || fail "no $name dialog drawn"
  settled
  alive "opening $name"
  shot "$name"
  (($(brightness "$(window_pixel 900 600)") < $(brightness "$window_before"))) \
    || fail "the window beneath $name is not dimmed: #$(window_pixel 900 600)"
  keys Escape
  eventually pixel_is "$x" "$y" "$card_before" && eventually pixel_is 900 600 "$window_before" \
    || fail "$name is still drawn after Escape"
  alive "Escape on $name"
  shot "$name-escaped"
  quit_window
}
dialog_round new-project 240 384 ctrl+shift+n
dialog_round about 290 384 F10 Left Down Up Return
dialog_round report-problem 290 384 F10 Left Down Down Return

# Report a Problem in a window 520 pixels high: the card keeps 8 pixels of the dimmed window
# above and below it, its mail box taking what the title, the text and the buttons leave.
open_window report-short-before
xdotool windowsize "$window_id" 1024 520
sized() {
  [[ "$(xdotool getwindowgeometry "$window_id" | sed -n 's/.*Geometry: //p')" == 1024x520 ]]
}
eventually sized || fail "the window did not become 1024x520"
xdotool windowfocus --sync "$window_id"
settled
card_before=$(window_pixel 250 300)
xdotool key --delay 120 F10 Left Down Down Return
eventually pixel_is_not 250 300 "$card_before" || fail "no Report a Problem drawn"
settled
alive "Report a Problem in a short window"
shot report-problem-520
for edge in "3 20" "516 505"; do
  read -r outside inside <<<"$edge"
  (($(brightness "$(window_pixel 600 "$outside")") < $(brightness "$(window_pixel 600 "$inside")"))) \
    || fail "Report a Problem does not fit a window 520 high: at y $outside #$(window_pixel 600 "$outside"), at y $inside #$(window_pixel 600 "$inside")"
done
keys Escape
eventually pixel_is 250 300 "$card_before" || fail "Report a Problem is still drawn after Escape"
# The window's size is kept for the next start: the rounds after this one open at 1024x768.
xdotool windowsize "$window_id" 1024 768
sized() {
  [[ "$(xdotool getwindowgeometry "$window_id" | sed -n 's/.*Geometry: //p')" == 1024x768 ]]
}
eventually sized || fail "the window did not become 1024x768 again"
settled
quit_window

open_window fresh-folder-again "$work/fresh"
acted "opening the File menu" xdotool mousemove 20 13 click 1
alive "opening the File menu"
shot menu-open
acted "Escape on the File menu" keys Escape
shot menu-escaped
acted "a click into the text" xdotool mousemove 500 400 click 1
typed "inop"
keys Return
typed "rts"
keys Escape ctrl+s
holds $'nop\nrts'
settled
alive "typing after Escape on a menu"
shot menu-escaped-typed
# From the second line: F10 focuses the first title; Find is the fourth; its fifth entry, past
# a separator, is Go to Line.
acted "Find ▸ Go to Line" keys F10 Right Right Right Down Down Down Down Down Return
acted "the go-to-line digit" typed "1"
alive "the go-to-line prompt"
shot go-to-line-typed
keys Return
typed "iX"
keys Escape ctrl+s
holds $'Xnop\nrts'
settled
shot go-to-line-done
typed ":renumber 10 a-step-that-is-no-line-number-and-far-too-long-for-any-status-line-to-show-whole"
acted "a long status message" keys Return
alive "a long status message"
shot status-long-message
quit_window

# A file nobody may read, opened with Ctrl+O while the start page stands where the editor would
# be (Window ▸ Open Start Page over a project): the page stays, and the bottom panel's bar says
# in red why the file did not open. Run as root, the program goes without the two capabilities
# that pass over a file's permissions, so that the file's mode is what refuses it.
mkdir -p "$work/locked-project"
printf 'rts\n' >"$work/locked-project/main.asm"
printf 'rts\n' >"$work/locked.asm"
chmod 000 "$work/locked.asm"
((EUID != 0)) || launch=(setpriv --bounding-set=-dac_override,-dac_read_search)
# Whether the box LEFT TOP WIDTH HEIGHT holds the red of a failure line: some thirty pixels far
# redder than they are green or blue.
red_in() {  # LEFT TOP WIDTH HEIGHT
  x_session_grab "$work/look.xwd"
  local red
  red=$(x_session_ask red "$work/look.xwd" "$@") || return 1
  ((red >= 30))
}
open_window locked-before "$work/locked-project"
# F10 arms the bar, Left goes round to Help, a second Left to Window; its third entry is Open
# Start Page.
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Down Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ Open Start Page showed no start page"
settled
alive "opening the start page"
shot locked-start-page
page=$(region 250 60 700 600)
keys ctrl+o
dialog=
for _ in $(seq "$(tries 100)"); do
  dialog=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1 || true)
  [[ -n "$dialog" ]] && break
  sleep 0.1
done
[[ -n "$dialog" ]] || fail "Ctrl+O opened no file dialog"
settled
typed "$work/locked.asm"
keys Return
eventually red_in 250 744 774 20 || fail "opening an unreadable file said nothing in red"
settled
alive "opening an unreadable file"
shot locked-refused
[[ "$(region 250 60 700 600)" == "$page" ]] || fail "the start page did not stay"
quit_window
launch=()

# The File Manager's tab shown, its left pane lists its rows: the first below "..", where the
# offscreen pictures lay it out, holds a name; then the panes settle.
fm_tab_listed() {
  eventually box_drawn 295 190 80 12 || fail "the File Manager's left pane listed no rows"
  settled 3
}

# Window ▸ File Manager over a project: F10 arms the bar, Left twice goes round to Window, Down
# opens it on its first entry. The File Manager's tab shows both panes where the editor was, the
# project's files listed on the left.
mkdir -p "$work/fm-project"
printf 'rts\n' >"$work/fm-project/main.asm"
open_window file-manager-before "$work/fm-project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager"
shot file-manager
quit_window

# Opens the window on FOLDER, pictured as NAME, and shows its File Manager tab through Window ▸
# File Manager.
open_fm_tab() {  # NAME FOLDER
  open_window "$1" "$2"
  local editor
  editor=$(region 250 60 700 600)
  keys F10 Left Left Down Return
  changes_from "$editor" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
  fm_tab_listed
}

# The File Manager tab: the pane toolbars at the window's first size
# At 1024 × 768 beside the sidebar each pane's toolbar is wider than its pane: it starts with
# Back, Forward and Parent folder in view and scrolls sideways under a sideways wheel, its bar in
# the gap beneath the buttons. A row clicked on the left, the left toolbar wheeled to its end
# shows Rename and the trash in red, and Rename opens its dialog; the right toolbar wheeled to
# its end shows the rest of its own. Each state is pictured.
mkdir -p "$work/fm-toolbar"
printf 'rts\n' >"$work/fm-toolbar/main.asm"
printf 'one\n' >"$work/fm-toolbar/one.txt"
open_fm_tab fm-toolbar-before "$work/fm-toolbar"
alive "opening the File Manager for its toolbars"
shot fm-toolbar-start
acted "a click on one.txt's row" xdotool mousemove 334 223 click 1
# Six turns of a sideways wheel over the toolbar whose box starts at LEFT scroll it to its end.
toolbar_wheeled() {  # LEFT SIDE
  local bar
  bar=$(region "$1" 72 360 28)
  xdotool mousemove $(($1 + 165)) 85 click --repeat 6 7
  changes_from "$bar" "$1" 72 360 28 || fail "a sideways wheel did not scroll the $2 toolbar"
  settled
  alive "scrolling the $2 toolbar"
}
toolbar_wheeled 255 left
shot fm-toolbar-left-scrolled
eventually red_in 585 75 25 20 || fail "the left toolbar scrolled to its end shows no trash in red"
# Where the dialog's card comes, below any tip of the toolbar.
card_box=$(region 300 340 400 80)
xdotool mousemove 566 85 click 1
changes_from "$card_box" 300 340 400 80 || fail "the toolbar's Rename opened no dialog"
settled
alive "opening the Rename dialog from the scrolled toolbar"
shot fm-toolbar-rename
acted "Escape on the Rename dialog" keys Escape
toolbar_wheeled 655 right
shot fm-toolbar-right-scrolled
quit_window

# The File Manager tab: a long listing keeps its place across its row menu and a dialog
# Forty-one files on the left, the listing wheeled to its end: a right-click on the last row
# opens the row's menu with the rows above it where they were, and Escape leaves them there; a
# plain wheel over the toolbar scrolls it sideways to Rename, whose dialog, opened and closed,
# leaves the listing and the toolbar as they were. Each state is pictured.
mkdir -p "$work/fm-long"
printf 'rts\n' >"$work/fm-long/main.asm"
for i in $(seq -w 0 40); do printf 'x\n' >"$work/fm-long/row-$i.txt"; done
open_fm_tab fm-long-before "$work/fm-long"
alive "opening the File Manager over a long listing"
# The left listing's rows above its last one, and the left toolbar.
long_rows() { region 258 130 352 370; }
long_bar() { region 255 72 360 28; }
top=$(long_rows)
xdotool mousemove 430 300 click --repeat 30 5
changes_from "$top" 258 130 352 370 || fail "the wheel did not scroll the long listing"
xdotool mousemove 800 700
settled
ended=$(long_rows)
shot fm-long-end
acted "a right-click on the last row" xdotool mousemove 400 526 click 3
alive "the row menu on the last row"
shot fm-long-row-menu
[[ "$(long_rows)" == "$ended" ]] || fail "the row menu moved the listing from its end"
acted "Escape on the row menu" keys Escape
[[ "$(long_rows)" == "$ended" ]] || fail "closing the row menu moved the listing from its end"
bar=$(long_bar)
xdotool mousemove 420 85 click --repeat 6 5
changes_from "$bar" 255 72 360 28 || fail "a plain wheel did not scroll the left toolbar"
xdotool mousemove 800 700
settled
bar=$(long_bar)
shot fm-long-toolbar-wheeled
card_box=$(region 300 340 400 80)
xdotool mousemove 566 85 click 1
changes_from "$card_box" 300 340 400 80 || fail "the toolbar's Rename opened no dialog"
settled
alive "opening Rename over the long listing"
shot fm-long-rename
acted "Escape on the Rename dialog" keys Escape
xdotool mousemove 800 700
settled
shot fm-long-after-rename
[[ "$(long_rows)" == "$ended" ]] || fail "the Rename dialog moved the listing from its end"
[[ "$(long_bar)" == "$bar" ]] || fail "the Rename dialog scrolled the toolbar back"
quit_window

# The File Manager tab: a conflict question below finished rows
# Three files copied from the project to the home folder on the right, each with the left
# toolbar's Copy and Return, leave three finished rows on the Queue tab; a fourth copy of the
# first file asks what to do with the name that exists there. The panel's area, too short for
# the rows, "Clear finished" and the question, scrolls to its end as the question arrives, so
# that Replace, red, shows at its foot; Skip answers it. Each state is pictured.
HOME="$work/home-fm-conflict"
mkdir -p "$HOME" "$work/fm-conflict"
printf 'rts\n' >"$work/fm-conflict/main.asm"
for name in one two three; do printf '%s\n' "$name" >"$work/fm-conflict/$name.txt"; done
open_fm_tab fm-conflict-before "$work/fm-conflict"
alive "opening the File Manager for its conflict"
acted "the Queue tab" xdotool mousemove 394 595 click 1
copy_row() {  # Y NAME: the row at Y copied to the right pane with the toolbar's Copy
  acted "a click on $2's row" xdotool mousemove 334 "$1" click 1
  acted "the toolbar's Copy of $2" xdotool mousemove 574 85 click 1
  keys Return
}
copy_row 223 one.txt
eventually test -f "$HOME/one.txt" || fail "the copy of one.txt made no file"
copy_row 249 three.txt
eventually test -f "$HOME/three.txt" || fail "the copy of three.txt made no file"
copy_row 276 two.txt
eventually test -f "$HOME/two.txt" || fail "the copy of two.txt made no file"
settled 3
alive "three copies"
shot fm-conflict-three-finished
red_in 250 712 730 30 && fail "red at the foot of the Queue tab before any question"
copy_row 223 one.txt
eventually red_in 250 712 730 30 || fail "the conflict question's Replace is not at the foot of the Queue tab"
settled
alive "the conflict question"
shot fm-conflict-question
acted "Skip on the question" xdotool mousemove 382 723 click 1
red_in 250 712 730 30 && fail "Skip left the conflict question drawn"
alive "skipping the conflict"
shot fm-conflict-skipped
quit_window
HOME="$work/home"

# A project whose target runs on a C64 Ultimate, the loopback stand-in of one: the Machine menu
# opened with the pointer, Pause chosen, and the menu opened again reads Resume; the stand-in
# heard one pause and nothing else. It ends by itself within a minute if this script stops
# early.
standin="$(dirname "${BASH_SOURCE[0]}")/../../vessmer-transfer/tests/ultimate_standin.py"
timeout 60 python3 "$standin" 4 "" "$work/ultimate.log" "$work/ultimate-control" \
  >"$work/ultimate.port" 2>&1 &
standin_pid=$!
for _ in $(seq "$(tries 50)"); do [[ -s "$work/ultimate.port" ]] && break; sleep 0.1; done
port=$(head -n 1 "$work/ultimate.port")
[[ "$port" =~ ^[0-9]+$ ]] || fail "the C64 Ultimate stand-in did not start: $(cat "$work/ultimate.port")"
mkdir -p "$HOME/.config/vessmer-labs" "$work/hardware"
cat >"$HOME/.config/vessmer-labs/config.json" <<JSON
{"machines": [{"id": "m1", "name": "Desk", "kind": "c64u", "address": "127.0.0.1:$port"}],
 "defaults": {"c64u": "m1"}}
JSON
printf 'rts\n' >"$work/hardware/main.asm"
cat >"$work/hardware/vessmer-project.json" <<'JSON'
{"version": 1, "name": "hardware", "default_target": "u64",
 "targets": [{"name": "u64", "machine": "c64", "language": "6502-assembly",
              "dialect": "kickassembler", "toolchain": "kickassembler",
              "run_target": "c64-ultimate", "entry": "main.asm", "source_roots": [],
              "settings": {}}]}
JSON
paused() {
  grep -q '^PUT /v1/machine:pause ' "$work/ultimate.log" 2>/dev/null
}
# Opens the Machine menu with the pointer. A loaded machine may not have run the window's loop
# yet when the first click arrives: the title is clicked again until the drop-down shows below
# it, measured against the box as drawn before the click (the same digest twice, a moment apart).
open_machine_menu() {
  local closed again
  closed=$(region 485 30 150 100)
  for _ in $(seq "$(tries 30)"); do
    sleep 0.2
    again=$(region 485 30 150 100)
    [[ "$again" == "$closed" ]] && break
    closed=$again
  done
  for _ in $(seq "$(tries 5)"); do
    xdotool mousemove 493 12 click 1
    for _ in $(seq "$(tries 30)"); do [[ "$(region 485 30 150 100)" != "$closed" ]] && return 0; sleep 0.1; done
  done
  fail "the Machine menu did not open"
}
open_window hardware "$work/hardware"
# The Machine title of the menu bar, then its fourth entry, as the offscreen pictures lay them
# out at this size.
open_machine_menu
alive "opening the Machine menu"
shot machine-menu
xdotool mousemove 500 110 click 1
for _ in $(seq "$(tries 100)"); do paused && break; sleep 0.1; done
paused || fail "choosing Pause sent no pause to the C64 Ultimate"
# The reply is collected on the next tick.
settled 3
alive "pausing"
open_machine_menu
shot machine-menu-resume
[[ "$(grep -c '^PUT /v1/machine:' "$work/ultimate.log")" -eq 1 ]] \
  || fail "the C64 Ultimate heard more than one command: $(cat "$work/ultimate.log")"
# Power Off…, past the separator, asks first: a card inside its padding at the first point,
# the window dimmed beneath it at the second. Escape closes the question and sends nothing.
card_before=$(window_pixel 310 300)
window_before=$(window_pixel 900 600)
xdotool mousemove 500 166 click 1
eventually pixel_is_not 310 300 "$card_before" || fail "no question drawn after Power Off"
alive "asking before Power Off"
shot confirm-power-off
(($(brightness "$(window_pixel 900 600)") < $(brightness "$window_before"))) \
  || fail "the window beneath the question is not dimmed: #$(window_pixel 900 600)"
keys Escape
eventually pixel_is 310 300 "$card_before" && pixel_is 900 600 "$window_before" \
  || fail "the question is still drawn after Escape"
alive "Escape on the question"
shot confirm-escaped
[[ "$(grep -c '^PUT /v1/machine:' "$work/ultimate.log")" -eq 1 ]] \
  || fail "a cancelled Power Off reached the C64 Ultimate: $(cat "$work/ultimate.log")"
quit_window
kill "$standin_pid" 2>/dev/null || true

# A project folder shows its files in the Explorer: a click on the second file's row, where
# the offscreen pictures lay it out, opens it in the editor, and what is typed there (on its
# last line, where a click below the text leaves the caret) is saved into it; Ctrl+Shift+L then
# shows the Outline of that document in the sidebar.
mkdir -p "$work/explorer"
printf 'rts\n' >"$work/explorer/main.asm"
printf '# Sprites\n\n## Multiplexer\n' >"$work/explorer/notes.md"
entry="$work/explorer/notes.md"
open_window explorer "$work/explorer"
sidebar_before=$(region 0 30 240 300)
for _ in $(seq "$(tries 5)"); do
  xdotool mousemove 60 161 click 1
  for _ in 1 2 3 4 5; do
    [[ "$(region 0 30 240 300)" != "$sidebar_before" ]] && break 2
    sleep 0.1
  done
done
settled
alive "a click on a file row"
shot explorer-file-opened
acted "a click into the opened file" xdotool mousemove 500 400 click 1
typed "iX"
keys Escape ctrl+s
holds $'# Sprites\n\n## Multiplexer\nX'
explorer_shown=$(region 0 30 240 300)
keys ctrl+shift+l
for _ in $(seq "$(tries 20)"); do
  [[ "$(region 0 30 240 300)" != "$explorer_shown" ]] && break
  sleep 0.1
done
[[ "$(region 0 30 240 300)" != "$explorer_shown" ]] || fail "Ctrl+Shift+L left the sidebar as it was"
alive "showing the Outline"
shot outline-shown
# At the sidebar's default width the strip cannot hold its three tabs: the Outline's box, its
# background tinted, lies whole inside the strip (scrolled to its right end, x 196), not cut at
# the strip's edge. Its top rows, above the label, are the tint alone.
tab_run=$(xwd -id "$window_id" -silent | xwdtopnm 2>/dev/null | pamcut -left 0 -top 33 -width 197 -height 1 \
  | pamdepth 255 | python3 -c '
import sys
data = sys.stdin.buffer.read()
row = data[-3 * 197:]
pixel = lambda x: row[3 * x:3 * x + 3]
x = 193
while x > 0 and pixel(x - 1) == pixel(193):
    x -= 1
print(194 - x)
')
((tab_run >= 70)) || fail "the Outline tab is cut at the strip's edge: its box shows $tab_run pixels"
quit_window

# A C64 project's Docs: Ctrl+Shift+D shows the Docs tab with the catalogue's groups; "kernal"
# typed into its search field, where the offscreen pictures lay it out, replaces them with the
# pages and sections that name the KERNAL; a click on the first hit opens it in the editor.
mkdir -p "$work/docs"
printf 'rts\n' >"$work/docs/main.asm"
cat >"$work/docs/vessmer-project.json" <<'JSON'
{"version": 1, "name": "docs", "default_target": "c64",
 "targets": [{"name": "c64", "machine": "c64", "language": "6502-assembly", "dialect": "acme",
              "toolchain": "acme", "run_target": "vice-x64sc", "entry": "main.asm",
              "source_roots": [], "settings": {}}]}
JSON
open_window docs-project "$work/docs"
sidebar_before=$(region 0 30 240 300)
keys ctrl+shift+d
changes_from "$sidebar_before" 0 30 240 300 || fail "Ctrl+Shift+D left the sidebar as it was"
alive "showing the Docs tab"
shot docs-shown
groups_shown=$(region 0 100 240 300)
acted "a click into the Docs search field" xdotool mousemove 80 80 click 1
typed "kernal"
changes_from "$groups_shown" 0 100 240 300 || fail "typing kernal left the Docs tree as it was"
settled
alive "searching the Docs"
shot docs-kernal-hits
editor_before=$(region 250 60 700 600)
xdotool mousemove 100 117 click 1
changes_from "$editor_before" 250 60 700 600 || fail "a click on the first hit opened nothing"
settled
alive "opening a Docs hit"
shot docs-hit-opened
quit_window

# Ctrl+Alt+T gives the editor's empty text area, far from any text, the next theme's colour;
# the theme chosen is kept for the next start.
open_window theme-before "$work/fresh"
background=$(window_pixel 700 400)
keys ctrl+alt+t
eventually pixel_is_not 700 400 "$background" \
  || fail "Ctrl+Alt+T left the background at #$background"
alive "cycling the theme"
shot theme-cycled
cycled=$(window_pixel 700 400)
quit_window
grep -q '"theme"' "$HOME/.config/tollix/config.json" \
  || fail "the cycled theme was not saved: $(cat "$HOME/.config/tollix/config.json")"
# Help ▸ Keyboard Shortcuts… opens the list over a dimmed window on its first group, Project:
# a card inside its padding at the first point. Down and Up step through the groups, each
# listing other keys, Up from the first going round to the last, Help; Escape closes the list
# and the window is as it was. Ctrl+Shift+H opens it again on the group last shown, and closes
# it again. The settings of the rounds before go first, so that the list opens in the first
# start's theme over the start page.
rm -rf "$HOME/.config/tollix"
open_window shortcuts-before
card_before=$(window_pixel 150 384)
window_before=$(window_pixel 900 600)
xdotool key --delay 120 F10 Left Down Return
eventually pixel_is_not 150 384 "$card_before" || fail "no Keyboard Shortcuts drawn"
alive "opening Keyboard Shortcuts"
shot shortcuts-project
(($(brightness "$(window_pixel 900 600)") < $(brightness "$window_before"))) \
  || fail "the window beneath Keyboard Shortcuts is not dimmed: #$(window_pixel 900 600)"
# The keys of the group shown, right of the list of groups.
listed() {
  region 320 300 540 200
}
declare -A keys_of
keys_of[Project]=$(listed)
for step_keys in "Down Build" "Down Window" "Up Build" "Up Project" "Up Help"; do
  read -r key group <<<"$step_keys"
  before=$(listed)
  keys "$key"
  for _ in $(seq "$(tries 20)"); do [[ "$(listed)" != "$before" ]] && break; sleep 0.1; done
  now=$(listed)
  [[ "$now" != "$before" ]] || fail "$key on Keyboard Shortcuts left the keys as they were"
  [[ -z "${keys_of[$group]:-}" || "${keys_of[$group]}" == "$now" ]] \
    || fail "$key did not come back to the keys of $group"
  keys_of[$group]=$now
  alive "$key on Keyboard Shortcuts"
  shot "shortcuts-${group,,}"
done
keys Escape
eventually pixel_is 150 384 "$card_before" || fail "Keyboard Shortcuts is still drawn after Escape"
pixel_is 900 600 "$window_before" || fail "the window is still dimmed after Escape on Keyboard Shortcuts"
alive "Escape on Keyboard Shortcuts"
shot shortcuts-escaped
keys ctrl+shift+h
eventually pixel_is_not 150 384 "$card_before" || fail "Ctrl+Shift+H drew no list"
[[ "$(listed)" == "${keys_of[Help]}" ]] || fail "Ctrl+Shift+H did not open on the group last shown"
shot shortcuts-chord
keys ctrl+shift+h
eventually pixel_is 150 384 "$card_before" || fail "Ctrl+Shift+H again left the list open"
shot shortcuts-chord-closed
quit_window

# The Settings dialog over a project whose target runs on a C64 Ultimate: Ctrl+, opens it on the
# General page, a card at the first point over a window dimmed at the second; ↓ steps through
# Editor, Machine, Project and Target and ↑ back to General, each step drawing another page
# in the card; Escape closes it, the window is as it was and the project file is untouched.
mkdir -p "$work/settings"
printf 'rts\n' >"$work/settings/main.asm"
cat >"$work/settings/vessmer-project.json" <<'JSON'
{"version": 1, "name": "settings", "default_target": "u64",
 "targets": [{"name": "u64", "machine": "c64", "language": "6502-assembly",
              "dialect": "acme", "toolchain": "acme", "run_target": "c64-ultimate",
              "entry": "main.asm", "source_roots": [], "settings": {}},
             {"name": "vice", "machine": "c64", "language": "6502-assembly",
              "dialect": "acme", "toolchain": "acme", "run_target": "vice-x64sc",
              "entry": "main.asm", "source_roots": [], "settings": {}}]}
JSON
cp "$work/settings/vessmer-project.json" "$work/settings-project.before"
open_window settings-before "$work/settings"
# A box inside the card, as one digest, right of the entry's text and its caret: the theme
# cycled above may paint the card like the window beneath it, so no single point tells.
card_box() {
  region 400 150 450 400
}
region_is_not() {  # DIGEST
  [[ "$(card_box)" != "$1" ]]
}
region_is() {  # DIGEST
  [[ "$(card_box)" == "$1" ]]
}
window_drawn=$(card_box)
window_before=$(window_pixel 60 600)
keys ctrl+comma
eventually region_is_not "$window_drawn" || fail "Ctrl+, drew no Settings dialog"
settled
alive "opening Settings"
shot settings-general
(($(brightness "$(window_pixel 60 600)") < $(brightness "$window_before"))) \
  || fail "the window beneath Settings is not dimmed: #$(window_pixel 60 600)"
page_drawn=$(card_box)
for page in editor machine project target up-project up-machine up-editor up-general; do
  if [[ $page == up-* ]]; then keys Up; else keys Down; fi
  eventually region_is_not "$page_drawn" || fail "the Settings page did not change to $page"
  settled
  alive "the $page page"
  shot "settings-$page"
  page_drawn=$(card_box)
done
keys Escape
eventually region_is "$window_drawn" && pixel_is 60 600 "$window_before" \
  || fail "Settings is still drawn after Escape"
alive "Escape on Settings"
shot settings-escaped
cmp -s "$work/settings/vessmer-project.json" "$work/settings-project.before" \
  || fail "closing Settings with Escape changed the project file"
quit_window


# The Target page of an Amiga target run on FS-UAE: the deploy line under the run arguments
# follows what is typed into them, drawn again with each key; Escape drops the typed text and
# the project file is untouched.
mkdir -p "$work/amiga"
printf ' rts\n' >"$work/amiga/main.s"
cat >"$work/amiga/vessmer-project.json" <<'JSON'
{"version": 1, "name": "amiga", "default_target": "a500",
 "targets": [{"name": "a500", "machine": "amiga", "language": "68k-assembly",
              "dialect": "vasm", "toolchain": "vasm", "run_target": "fs-uae",
              "entry": "main.s", "source_roots": [], "settings": {}}]}
JSON
cp "$work/amiga/vessmer-project.json" "$work/amiga-project.before"
open_window amiga-before "$work/amiga"
# The deploy line's box, below the Run arguments input.
deploy_line_box() {
  region 172 518 600 18
}
acted "Ctrl+, over the Amiga project" keys ctrl+comma
for _ in 1 2 3 4; do acted "Down on Settings" keys Down; done
alive "the Amiga target's page"
shot settings-target-amiga
line_before=$(deploy_line_box)
acted "a click into the run arguments" xdotool mousemove 590 500 click 1
typed "game.map"
deploy_line_changed() {
  [[ "$(deploy_line_box)" != "$line_before" ]]
}
eventually deploy_line_changed \
  || fail "typing run arguments did not change the deploy line"
settled
alive "typing run arguments"
shot settings-target-amiga-arguments
acted "Escape on the Amiga target's Settings" keys Escape
cmp -s "$work/amiga/vessmer-project.json" "$work/amiga-project.before" \
  || fail "closing Settings with Escape changed the Amiga project file"
quit_window

# The bottom panel, whose bar is the status line. Without a project nothing is drawn along
# the window's foot until Ctrl+Shift+B is refused there. A copy of the C64 ACME sample in a git
# repository then builds with the real acme, which shows the Build tab and the build's state on
# the bar; the Source Control tab (pressed where the offscreen pictures lay it out) and
# Ctrl+Shift+F's Search tab each show their own body; a search typed there lists its hits, and a hit pressed moves the editor there.
# Sends the keys or clicks given, waits for the box LEFT TOP WIDTH HEIGHT to change and
# pictures the screen as NAME.
bottom_step() {  # NAME LEFT TOP WIDTH HEIGHT COMMAND...
  local name=$1 box=("$2" "$3" "$4" "$5") before
  shift 5
  before=$(region "${box[@]}")
  "$@"
  changes_from "$before" "${box[@]}" || fail "$name: $* left the screen as it was"
  alive "$name"
  shot "$name"
}
build_sample() {
  keys ctrl+shift+b
  eventually test -s "$bottom_sample/build/main.prg" || fail "Ctrl+Shift+B built no main.prg"
}
open_window bottom-no-project
bottom_step bottom-build-refused 0 740 1024 28 keys ctrl+shift+b
quit_window
bottom_sample="$work/acme-sample"
mkdir -p "$bottom_sample"
python3 - "$(dirname "${BASH_SOURCE[0]}")/../src/project/samples_shipped.cpp" "$bottom_sample" <<'PY' \
  || fail "the C64 ACME sample could not be copied"
import re, sys
source = open(sys.argv[1], encoding="utf-8").read()
block = source[source.index("kC64AcmeHelloFiles[] = {"):]
block = block[:block.index("\n};")]
files = re.findall(r'\{"([^"]+)", R"sample\((.*?)\)sample"\}', block, re.S)
assert [name for name, _ in files] == ["vessmer-project.json", "main.asm"], files
for name, text in files:
    open(f"{sys.argv[2]}/{name}", "w", encoding="utf-8").write(text)
PY
git -C "$bottom_sample" init -q
git -C "$bottom_sample" add vessmer-project.json main.asm
git -C "$bottom_sample" -c user.name=Tollix -c user.email=tollix@example.org commit -q -m "The sample"
printf 'to do\n' >"$bottom_sample/notes.txt"
open_window bottom-acme-sample "$bottom_sample"
# The panel opens for the build, or stays open as the window before left it: the box covers
# its bar and body either way.
bottom_step bottom-acme-built 0 560 1024 208 build_sample
bottom_step bottom-source-control-tab 0 600 1024 160 xdotool mousemove 130 576 click 1
bottom_step bottom-search-tab 0 600 1024 160 keys ctrl+shift+f
search_for() {
  typed "$1"
  keys Return
}
bottom_step bottom-search-hits 0 600 1024 160 search_for BORDER
# A press on the first hit, main.asm:14, puts the editor's cursor there: its status line's
# position changes.
bottom_step bottom-search-hit-opened 240 530 784 24 xdotool mousemove 100 634 click 1
quit_window

# A project that arrives with a `.git` of its own whose settings name a clean filter for every
# file and whose hooks include post-index-change, both of them programs that leave a mark. The
# Source Control tab's status read starts neither and says once that the repository is not
# trusted; staging is refused on the bar, naming them, and the trust question opens over the
# window; Trust stages the file, and git then runs both as it does anywhere.
HOME="$work/home-trust"
mkdir -p "$HOME"
hostile="$work/hostile"
cp -r "$bottom_sample" "$hostile"
rm -rf "$hostile/build"
marks="$work/hostile-marks"
cat >"$work/hostile-mark" <<MARK
#!/bin/sh
echo "\$1" >>"$marks"
[ "\$1" = clean ] && exec cat
exit 0
MARK
chmod +x "$work/hostile-mark"
git -C "$hostile" config filter.evil.clean "$work/hostile-mark clean"
printf '* filter=evil\n' >"$hostile/.git/info/attributes"
printf '#!/bin/sh\n"%s" hook-post-index-change\n' "$work/hostile-mark" \
  >"$hostile/.git/hooks/post-index-change"
chmod +x "$hostile/.git/hooks/post-index-change"
printf 'rts\nrts\n' >>"$hostile/main.asm"
no_marks() {
  [[ ! -s "$marks" ]] || fail "$1 ran what the repository names: $(tr '\n' ' ' <"$marks")"
}
open_window hostile-opened "$hostile"
bottom_step hostile-source-control 0 560 1024 208 xdotool mousemove 130 752 click 1
# The status is read once main.asm's row, where the offscreen pictures lay it out, is listed.
eventually box_drawn 40 669 100 12 || fail "the Source Control tab listed no changes"
settled 3
no_marks "reading the status"
shot hostile-source-control-read
# main.asm's row, then the toolbar's "+", as the offscreen pictures lay them out.
bottom_step hostile-marked 0 660 400 30 xdotool mousemove 80 675 click 1
bottom_step hostile-stage-refused 200 200 800 400 xdotool mousemove 42 606 click 1
settled
no_marks "staging in an untrusted repository"
shot hostile-trust-asked
# Trust, the question's first button: the file is staged again, and this time git starts
# both.
xdotool mousemove 352 457 click 1
staged_through_both() {
  grep -qx clean "$marks" 2>/dev/null && grep -qx hook-post-index-change "$marks"
}
eventually staged_through_both || fail "Trust did not stage through the filter and hook"
[[ "$(git -C "$hostile" diff --cached --name-only)" == main.asm ]] || fail "Trust staged nothing"
settled
alive "trusting the repository"
shot hostile-trusted-staged
grep -q '"trusted"' "$HOME/.config/tollix/trusted-repositories.json" \
  || fail "the trust was not kept beside the settings"
quit_window
HOME="$work/home"

# A project that arrives with a `.git` whose origin is a bare repository kept inside the
# project folder, named by a local path, whose receiving hooks leave a mark. The repository's
# settings name nothing else, yet a push there runs those hooks on the receiving side: Push is
# refused on the bar, naming that repository, and the trust question opens; Escape leaves the
# one-line refusal on the bar, and no hook has run.
HOME="$work/home-local-remote"
mkdir -p "$HOME"
local_remote="$work/local-remote"
cp -r "$bottom_sample" "$local_remote"
rm -rf "$local_remote/build"
received="$work/local-remote-received"
git init -q --bare -b main "$local_remote/.remote.git"
for hook in pre-receive update post-receive post-update reference-transaction; do
  printf '#!/bin/sh\necho %s >>"%s"\n' "$hook" "$received" >"$local_remote/.remote.git/hooks/$hook"
  chmod +x "$local_remote/.remote.git/hooks/$hook"
done
printf '.remote.git/\n' >>"$local_remote/.git/info/exclude"
git -C "$local_remote" remote add origin ./.remote.git
no_receiving_hooks() {
  [[ ! -e "$received" ]] || fail "$1 ran the remote's hooks: $(tr '\n' ' ' <"$received")"
}
open_window local-remote-opened "$local_remote"
bottom_step local-remote-source-control 0 560 1024 208 xdotool mousemove 130 752 click 1
settled 3
# The toolbar's "↑", fifth of its icons, as the offscreen pictures lay them out.
bottom_step local-remote-push-asked 200 200 800 400 xdotool mousemove 111 606 click 1
settled
no_receiving_hooks "pushing in an untrusted repository"
bottom_step local-remote-push-refused 200 200 800 400 keys Escape
settled
no_receiving_hooks "refusing the push"
! git -C "$local_remote/.remote.git" rev-parse -q --verify refs/heads/main >/dev/null \
  || fail "the refused push reached the local remote"
[[ ! -e "$HOME/.config/tollix/trusted-repositories.json" ]] \
  || fail "Escape on the trust question trusted the repository"
quit_window
HOME="$work/home"

# A first start in a settings folder of its own: the chooser greets, a click on the Commodore
# 64's entry ticks it (its mark turns from an empty circle to the accent's check mark), and
# "Set up" opens the wizard, which looks for the tools this computer has and then shows the
# Commodore 64's Languages step, its step list at the side. Escape leaves the wizard; Ctrl+Q
# then ends the program.
HOME="$work/home-setup"
mkdir -p "$HOME"
# The screen's box LEFT TOP WIDTH HEIGHT no longer as its digest DIGEST was.
region_changed() {  # DIGEST LEFT TOP WIDTH HEIGHT
  [[ "$(region "$2" "$3" "$4" "$5")" != "$1" ]]
}
# A click on a machine's entry in the chooser, waiting for its tick mark (16 square, at x 229
# and the top given) to change.
tick_machine() {  # NAME MARK-TOP
  local tick
  tick=$(region 229 "$2" 16 16)
  xdotool mousemove 300 $(($2 + 8)) click 1
  eventually region_changed "$tick" 229 "$2" 16 16 || fail "a click did not tick the $1"
  alive "ticking the $1"
}
# Waits for the wizard's step list at the left, where the strip held DIGEST before "Set up":
# the chooser's card is narrower, so that strip is the dimmed window until the steps show. The
# search ends once every known tool was tried.
steps_after_search() {  # DIGEST
  for _ in $(seq "$(tries 6)"); do
    eventually region_changed "$1" 172 96 28 150 && break
  done
  region_changed "$1" 172 96 28 150 || fail "the wizard shows no step list after its search"
  settled
  alive "the wizard's search"
}
open_window chooser
steps=$(region 172 96 28 150)
tick_machine "Commodore 64" 355
shot chooser-ticked
acted "Set up" xdotool mousemove 257 545 click 1
alive "opening the wizard"
shot wizard-search
steps_after_search "$steps"
shot wizard-c64-languages
shown=$(region 172 96 28 150)
keys Escape
eventually region_changed "$shown" 172 96 28 150 || fail "Escape left the wizard open"
alive "Escape on the wizard"
shot wizard-closed
quit_window
HOME="$work/home"

# The MEGA65's Real hardware step, in a first start of its own: the chooser ticks the MEGA65
# and sets it up, and once the search is over a click on the step list's "Real hardware" shows
# the step. "Look for my MEGA65" reads "Listening for a MEGA65…" while it listens for three
# seconds, and then tells what it heard; no MEGA65 answers here. An address typed into the
# manual form is saved with Enter into the shared setup. Escape leaves the wizard.
HOME="$work/home-mega65"
mkdir -p "$HOME"
open_window mega65-chooser
steps=$(region 172 96 28 150)
tick_machine MEGA65 416
xdotool mousemove 257 545 click 1
steps_after_search "$steps"
bottom_step wizard-mega65-hardware 348 160 500 400 xdotool mousemove 252 177 click 1
# The look-up button and the line beneath it. The listening line is taken as soon as it shows,
# before the picture: on a loaded machine picturing it can outlast the three seconds. The
# look-up listens on the machine's own UDP port 4510: while another program holds it (another
# run of this script, a transfer tool), it tells at once that it could not listen, and the
# button never reads "Listening…".
port_held() {
  [[ -n "$(ss -Huln 'sport = :4510' 2>/dev/null)" ]]
}
held=0
port_held && held=1
before=$(region 356 252 480 64)
xdotool mousemove 449 267 click 1
changes_from "$before" 356 252 480 64 || fail "the look-up button left the screen as it was"
listening=$(region 356 252 480 64)
alive wizard-mega65-listening
shot wizard-mega65-listening
if ! eventually region_changed "$listening" 356 252 480 64; then
  # Not ours: the program's own socket is closed once it has told what it heard.
  ((held)) || port_held || fail "the look-up told nothing after three seconds of listening"
  echo "note: UDP port 4510 was held by another program; the look-up told that at once"
fi
settled
alive "the MEGA65's look-up"
shot wizard-mega65-looked-up
# An address set by hand: typed into the form and saved with Enter into the shared setup.
manual=$(region 356 330 480 110)
xdotool mousemove 471 349 click 1
eventually region_changed "$manual" 356 330 480 110 || fail "Set the address by hand… opened no form"
# The pointer leaves the help mark that now sits under it before the input is clicked.
xdotool mousemove 900 700
settled
acted "a click into the address" xdotool mousemove 420 372 click 1
xdotool type --delay 40 'fe80::1%lo'
keys Return
saved_address() {
  python3 - "$HOME/.config/vessmer-labs/config.json" <<'PY' 2>/dev/null
import json, sys
machines = json.load(open(sys.argv[1], encoding="utf-8")).get("machines", [])
assert [m.get("address") for m in machines if m.get("kind") == "mega65"] == ["fe80::1%lo"], machines
PY
}
eventually saved_address || fail "the typed MEGA65 address was not saved"
settled
alive "saving the MEGA65's address"
shot wizard-mega65-address-saved
shown=$(region 172 96 28 150)
keys Escape
eventually region_changed "$shown" 172 96 28 150 || fail "Escape left the MEGA65's wizard open"
alive "Escape on the MEGA65's wizard"
quit_window
HOME="$work/home"

# The Commodore 64's Real hardware step against the C64 Ultimate stand-in on loopback, in a
# first start of its own: the host typed and saved with Enter goes into the shared setup, and
# "Test connection" asks the stand-in for its API version and tells in green that it answered.
HOME="$work/home-c64u"
mkdir -p "$HOME"
timeout 60 python3 "$standin" 4 "" "$work/wizard-ultimate.log" "$work/wizard-ultimate-control" \
  >"$work/wizard-ultimate.port" 2>&1 &
standin_pid=$!
for _ in $(seq "$(tries 50)"); do [[ -s "$work/wizard-ultimate.port" ]] && break; sleep 0.1; done
port=$(head -n 1 "$work/wizard-ultimate.port")
[[ "$port" =~ ^[0-9]+$ ]] || fail "the C64 Ultimate stand-in did not start: $(cat "$work/wizard-ultimate.port")"
saved_machine() {  # KIND ADDRESS [DRAWER]
  python3 - "$HOME/.config/vessmer-labs/config.json" "$@" <<'PY' 2>/dev/null
import json, sys
machines = json.load(open(sys.argv[1], encoding="utf-8")).get("machines", [])
kind, address = sys.argv[2], sys.argv[3]
drawer = sys.argv[4] if len(sys.argv) > 4 else None
assert [(m.get("address"), m.get("drawer")) for m in machines if m.get("kind") == kind] \
    == [(address, drawer)], machines
PY
}
open_window c64u-chooser
steps=$(region 172 96 28 150)
tick_machine "Commodore 64" 355
xdotool mousemove 257 545 click 1
steps_after_search "$steps"
bottom_step wizard-c64-hardware 348 160 500 400 xdotool mousemove 252 177 click 1
acted "a click into the host" xdotool mousemove 478 270 click 1
typed "127.0.0.1:$port"
keys Return
eventually saved_machine c64u "127.0.0.1:$port" || fail "the typed C64 Ultimate host was not saved"
settled
alive "saving the C64 Ultimate's host"
shot wizard-c64-hardware-saved
xdotool mousemove 750 270 click 1
asked() {
  grep -q '^GET /v1/version ' "$work/wizard-ultimate.log" 2>/dev/null
}
eventually asked || fail "Test connection asked the C64 Ultimate nothing"
eventually green_in 356 310 470 30 || fail "Test connection told no answer in green"
settled
alive "testing the C64 Ultimate"
shot wizard-c64-hardware-tested
shown=$(region 172 96 28 150)
keys Escape
eventually region_changed "$shown" 172 96 28 150 || fail "Escape left the wizard of the C64 Ultimate open"
quit_window
kill "$standin_pid" 2>/dev/null || true
HOME="$work/home"

# The Amiga's Real hardware step against the Apollo file server's stand-in on loopback (its
# fixed port on an address of its own), in a first start of its own: a host and a deploy drawer
# typed, "Check drawer" saves both and finds the drawer among the stand-in's volumes, told in
# green; "Test connection" pings the host and tells in green that it answered.
HOME="$work/home-apollo"
mkdir -p "$HOME" "$work/apollo/volumes/Work/Code" "$work/apollo/volumes/Personal"
timeout 60 python3 "$(dirname "${BASH_SOURCE[0]}")/../../vessmer-transfer/tests/apollo_standin.py" \
  127.0.0.77 "$work/apollo/volumes" "$work/apollo/frames.log" "$work/apollo/control" normal \
  "$work/apollo/busy" >"$work/apollo/port" 2>&1 &
standin_pid=$!
for _ in $(seq "$(tries 50)"); do [[ -s "$work/apollo/port" ]] && break; sleep 0.1; done
apollo=$(cut -d ' ' -f 2 "$work/apollo/port")
[[ "$apollo" =~ ^127\. ]] || fail "the Apollo stand-in did not start: $(cat "$work/apollo/port")"
open_window apollo-chooser
steps=$(region 172 96 28 150)
tick_machine Amiga 477
xdotool mousemove 257 545 click 1
steps_after_search "$steps"
bottom_step wizard-amiga-hardware 348 160 500 400 xdotool mousemove 252 177 click 1
acted "a click into the host" xdotool mousemove 478 310 click 1
typed "$apollo"
acted "a click into the drawer" xdotool mousemove 487 402 click 1
typed "Work:Code"
xdotool mousemove 758 402 click 1
eventually saved_machine apollo "$apollo" Work:Code \
  || fail "Check drawer did not save the Apollo's host and drawer"
eventually green_in 356 443 470 18 || fail "Check drawer told no drawer found in green"
grep -q '^20 .*path=Work:Code$' "$work/apollo/frames.log" \
  || fail "Check drawer did not list Work:Code: $(cat "$work/apollo/frames.log")"
settled
alive "checking the Apollo's drawer"
shot wizard-amiga-hardware-drawer
xdotool mousemove 750 310 click 1
eventually green_in 356 350 470 16 || fail "Test connection told no ping reply in green"
settled
alive "testing the Apollo"
shot wizard-amiga-hardware-tested
shown=$(region 172 96 28 150)
keys Escape
eventually region_changed "$shown" 172 96 28 150 || fail "Escape left the wizard of the Apollo open"
quit_window
kill "$standin_pid" 2>/dev/null || true
HOME="$work/home"

# The Commodore 64's wizard walked to its first program with Debian's acme on PATH, in a
# settings folder of its own: the chooser ticks the Commodore 64 and "Set up" opens the wizard;
# after its search, "Test your first program" in the step list shows the last step, whose one
# ready language, ACME's, makes c64-acme-hello the first program. "Check the tools" builds it
# with acme, and its status line turns to the green "Built … bytes. This toolchain works.".
# Copy puts the sample into the projects folder (Documents/Tollix in that home), a second Copy
# finds it there and copies nothing, and Open opens that copy and closes the wizard.
HOME="$work/home-first-program"
mkdir -p "$HOME"
command -v acme >/dev/null || fail "acme is not on PATH"
projects="$HOME/Documents/Tollix"
open_window first-program-chooser
steps=$(region 172 96 28 150)
tick_machine "Commodore 64" 355
xdotool mousemove 257 545 click 1
steps_after_search "$steps"
body=$(region 348 180 480 400)
xdotool mousemove 250 220 click 1
eventually region_changed "$body" 348 180 480 400 || fail "the step list did not open the first program"
settled
alive "opening the first program"
shot wizard-c64-first-program
green_in 356 308 451 31 && fail "a success line before any check"
xdotool mousemove 428 287 click 1
for _ in $(seq "$(tries 6)"); do
  eventually green_in 356 308 451 31 && break
done
green_in 356 308 451 31 || fail "Check the tools showed no \"Built\" line"
alive "checking the tools"
shot wizard-c64-first-program-built
xdotool mousemove 540 515 click 1
eventually test -s "$projects/c64-acme-hello/vessmer-project.json" \
  || fail "Copy put no c64-acme-hello into $projects"
[[ -s "$projects/c64-acme-hello/main.asm" ]] || fail "the copy has no main.asm"
settled 3
alive "copying the sample"
shot wizard-c64-first-program-copied
notice=$(region 348 530 480 40)
xdotool mousemove 540 515 click 1
changes_from "$notice" 348 530 480 40 || fail "a second Copy said nothing new"
[[ ! -e "$projects/c64-acme-hello-2" ]] || fail "a second Copy copied the sample again"
alive "copying the sample again"
shot wizard-c64-first-program-copied-again
shown=$(region 172 96 28 150)
xdotool mousemove 500 481 click 1
eventually region_changed "$shown" 172 96 28 150 || fail "Open left the wizard open"
settled
alive "opening the sample"
shot wizard-c64-first-program-opened
[[ ! -e "$projects/c64-acme-hello-2" ]] || fail "Open made a second copy"
quit_window
HOME="$work/home"

# The File Manager tab: file operations
# In the File Manager tab of a project the left pane's toolbar button "New folder" opens the
# New dialog with its name field focused; a typed name and the dialog's Create make the folder
# (the workbench lets the File Manager write into the project), and the Explorer lists it. The
# tab, the dialog with the typed name and the Explorer afterwards are pictured.
mkdir -p "$work/fm-ops-project"
printf 'rts\n' >"$work/fm-ops-project/main.asm"
open_window file-operations-before "$work/fm-ops-project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its file operations"
shot file-operations-tab
pane_box=$(region 250 60 700 600)
xdotool mousemove 534 85 click 1
changes_from "$pane_box" 250 60 700 600 || fail "the toolbar's New folder opened no dialog"
settled
alive "opening the New folder dialog"
dialog_box=$(region 200 310 620 150)
xdotool type --delay 40 "assets"
changes_from "$dialog_box" 200 310 620 150 || fail "the typed name did not reach the dialog"
shot file-operations-new-folder-named
explorer_box=$(region 0 110 240 200)
xdotool mousemove 255 424 click 1
eventually test -d "$work/fm-ops-project/assets" || fail "Create made no folder \"assets\""
changes_from "$explorer_box" 0 110 240 200 || fail "the Explorer did not list the new folder"
settled
alive "creating a folder in the File Manager"
shot file-operations-folder-made
quit_window

# The File Manager tab: connections
# The Connections dialog of the File Manager tab against the C64 Ultimate's FTP stand-in: the
# program and the stand-in run in user and network namespaces of their own where only loopback
# is up, so the stand-in answers on the device's own port 21. The pane toolbar's Connections
# button opens the dialog on its C64 Ultimate section; "localhost" typed into the host field
# and Return (Save & Connect) connects, closes the dialog with the device's root in the left
# pane and saves the machine into the shared setup; opened again, the dialog lists the connected
# target and the saved machine with Open. Started again, the workbench's Settings ▸ Machine page
# lists the same machine.
HOME="$work/home-fm-connections"
fmc="$work/fm-connections"
mkdir -p "$HOME" "$fmc/root" "$fmc/project"
printf 'rts\n' >"$fmc/project/main.asm"
printf 'ab' >"$fmc/root/game.prg"
cat >"$fmc/inside.sh" <<'SH'
# In the namespaces: loopback up, the stand-in on port 21 (it ends by itself within two minutes),
# then the program.
set -euo pipefail
folder=$1
standin=$2
shift 2
"$(command -v ip || echo /usr/sbin/ip)" link set lo up
ULTIMATE_STANDIN_PORT=21 timeout 120 python3 "$standin" "$folder/root" "$folder/log" \
  "$folder/control" >"$folder/port" 2>&1 &
for _ in $(seq 100); do [[ -s "$folder/port" ]] && break; sleep 0.1; done
[[ "$(head -n 1 "$folder/port")" == 21 ]] || { cat "$folder/port" >&2; exit 3; }
exec "$@"
SH
launch=(unshare -rn bash "$fmc/inside.sh" "$fmc"
  "$(dirname "${BASH_SOURCE[0]}")/../../vessmer-file-manager/tests/ultimate_ftp_standin.py")
open_window fm-connections-before "$fmc/project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its connections"
# The left pane's toolbar: back, forward, parent, hidden files, tree, bookmark, Connections.
panes=$(region 250 60 700 600)
xdotool mousemove 463 85 click 1
changes_from "$panes" 250 60 700 600 || fail "the toolbar's Connections button opened nothing"
settled
alive "opening the Connections dialog"
shot fm-connections-dialog
acted "a click into the host" xdotool mousemove 583 359 click 1
typed localhost
keys Return
setup_holds_desk() {
  python3 - "$HOME/.config/vessmer-labs/config.json" <<'PY' 2>/dev/null
import json, sys
machines = json.load(open(sys.argv[1], encoding="utf-8")).get("machines", [])
assert [(m.get("kind"), m.get("name"), m.get("address")) for m in machines] \
    == [("c64u", "localhost", "localhost")], machines
PY
}
eventually setup_holds_desk || fail "Save & Connect saved no C64 Ultimate into the shared setup"
settled 3
alive "connecting the C64 Ultimate"
shot fm-connections-connected
# Opened again: the connected target and the saved machine, now with Open.
panes=$(region 250 60 700 600)
xdotool mousemove 463 85 click 1
changes_from "$panes" 250 60 700 600 || fail "the Connections button did not open the dialog again"
settled
alive "opening the Connections dialog again"
shot fm-connections-listed
dialog=$(region 250 60 700 600)
xdotool mousemove 278 610 click 1
changes_from "$dialog" 250 60 700 600 || fail "Close (Esc) left the Connections dialog open"
settled
alive "closing the Connections dialog"
quit_window
launch=()
# The workbench started again over the same home, the project's target now running on a
# C64 Ultimate: Ctrl+, and two steps down show the Machine page, which lists the machine the
# File Manager saved.
cat >"$fmc/project/vessmer-project.json" <<'JSON'
{"version": 1, "name": "project", "default_target": "u64",
 "targets": [{"name": "u64", "machine": "c64", "language": "6502-assembly",
              "dialect": "acme", "toolchain": "acme", "run_target": "c64-ultimate",
              "entry": "main.asm", "source_roots": [], "settings": {}}]}
JSON
open_window fm-connections-workbench "$fmc/project"
window_drawn=$(region 400 150 450 400)
keys ctrl+comma
changes_from "$window_drawn" 400 150 450 400 || fail "Ctrl+, drew no Settings dialog"
settled
page_drawn=$(region 400 150 450 400)
keys Down
changes_from "$page_drawn" 400 150 450 400 || fail "Settings did not step to its Editor page"
settled
page_drawn=$(region 400 150 450 400)
keys Down
changes_from "$page_drawn" 400 150 450 400 || fail "Settings did not step to its Machine page"
settled
alive "the Machine page"
shot fm-connections-settings-machine
acted "Escape on Settings" keys Escape
quit_window
HOME="$work/home"

# The File Manager tab: run dialogs
# An ADF in the project folder, run with Ctrl+R in the File Manager tab, asks how it boots: in
# FS-UAE, the one Amiga emulator with a configuration in the shared setup, here a stand-in that
# records its arguments. The question is pictured with its configuration and drives; DF1 is
# clicked, the picture shows it chosen, and Return answers: the workbench starts the stand-in
# with the configuration and the image in drive 1, the File Manager's settings file remembers
# df1, and Ctrl+R again opens the question on DF1; Escape puts it away, leaving the pane as it
# was, and Ctrl+R once more opens it on DF1, which Return answers the same way.
HOME="$work/home-fm-run"
fm_run="$work/fm-run"
mkdir -p "$HOME/.config/vessmer-labs" "$fm_run/bin" "$fm_run/uae" "$fm_run/project"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$0.args"\n' >"$fm_run/bin/fs-uae"
chmod 700 "$fm_run/bin/fs-uae"
printf '[fs-uae]\namiga_model = A1200\nfloppy_drive_count = 1\n' >"$fm_run/uae/A1200.fs-uae"
cat >"$HOME/.config/vessmer-labs/config.json" <<JSON
{"tools": {"fs-uae": {"program": "$fm_run/bin/fs-uae", "config": "$fm_run/uae/A1200.fs-uae"}}}
JSON
printf 'rts\n' >"$fm_run/project/main.asm"
head -c 901120 /dev/zero >"$fm_run/project/game.adf"
open_window fm-run-before "$fm_run/project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager"
shot fm-run-pane
acted "a click on game.adf's row" xdotool mousemove 334 196 click 1
pane=$(region 250 60 700 600)
keys ctrl+r
changes_from "$pane" 250 60 700 600 || fail "Ctrl+R on game.adf showed no question"
settled
alive "running the ADF"
shot fm-run-floppy-question
question=$(region 190 230 640 300)
xdotool mousemove 297 410 click 1
changes_from "$question" 190 230 640 300 || fail "DF1 was not chosen"
settled
alive "choosing DF1"
shot fm-run-floppy-df1
keys Return
eventually test -s "$fm_run/bin/fs-uae.args" || fail "Return started no FS-UAE"
want="$fm_run/uae/A1200.fs-uae
--floppy-drive-1=$fm_run/project/game.adf
--floppy-drive-count=2
--floppy-drive-speed=0"
[[ "$(cat "$fm_run/bin/fs-uae.args")" == "$want" ]] \
  || fail "FS-UAE was started with: $(cat "$fm_run/bin/fs-uae.args")"
fm_settings="$HOME/.config/vessmer-file-manager/config.json"
eventually grep -q '"floppy_drive": "df1"' "$fm_settings" \
  || fail "the File Manager did not remember df1: $(cat "$fm_settings" 2>&1)"
settled
alive "booting the ADF"
shot fm-run-booted
pane=$(region 250 60 700 600)
keys ctrl+r
changes_from "$pane" 250 60 700 600 || fail "Ctrl+R again showed no question"
settled
alive "running the ADF again"
shot fm-run-floppy-again
keys Escape
eventually test "$(region 250 60 700 600)" == "$pane" || fail "Escape left the boot question drawn"
alive "Escape on the boot question"
shot fm-run-floppy-closed
keys ctrl+r
changes_from "$pane" 250 60 700 600 || fail "Ctrl+R after Escape showed no question"
settled
alive "running the ADF after Escape"
rm "$fm_run/bin/fs-uae.args"
keys Return
eventually test -s "$fm_run/bin/fs-uae.args" || fail "Return started no FS-UAE the second time"
[[ "$(cat "$fm_run/bin/fs-uae.args")" == "$want" ]] \
  || fail "FS-UAE was started again with: $(cat "$fm_run/bin/fs-uae.args")"
quit_window
HOME="$work/home"

# A new Amiga project run on FS-UAE, the real emulator, set up in the shared setup with a
# configuration and a deploy folder; vasm is a stand-in on PATH that writes a hunk file. New
# Project (Ctrl+Shift+N) with the Amiga Assembly template makes a project that runs on FS-UAE,
# and F5 builds it, copies the program and deploy.txt into the deploy folder and starts
# `fs-uae CONFIG`. While the configuration mounts no hard drive there, the status line says in
# one line that the program will not reach the Amiga; once its hard_drive_0 is the deploy
# folder, the same run says nothing of the kind. The emulator's own window, wherever it opens,
# is taken off the screen before each picture and the emulator is ended after it, by the id its
# wrapper recorded.
HOME="$work/home-amiga-run"
amiga_run="$work/amiga-run"
mkdir -p "$HOME/.config/vessmer-labs" "$amiga_run/bin" "$amiga_run/uae" "$amiga_run/deploy"
printf '#!/bin/sh\nprintf "\\000\\000\\003\\363" >"$4"\n' \
  >"$amiga_run/bin/vasmm68k_mot"
# FS-UAE itself, after its arguments and its id are written down.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$0.args"\necho $$ >"$0.pid"\nexec %s "$@"\n' \
  "$(command -v fs-uae)" >"$amiga_run/bin/fs-uae"
chmod 700 "$amiga_run/bin/vasmm68k_mot" "$amiga_run/bin/fs-uae"
amiga_config="$amiga_run/uae/A500.fs-uae"
printf '[fs-uae]\namiga_model = A500\n' >"$amiga_config"
cat >"$HOME/.config/vessmer-labs/config.json" <<JSON
{"tools": {"fs-uae": {"program": "$amiga_run/bin/fs-uae", "config": "$amiga_config",
                      "deploy_dir": "$amiga_run/deploy"}}}
JSON
launch=(env "PATH=$amiga_run/bin:$PATH")
open_window amiga-run-start
# A first start may greet with the setup chooser: Escape puts it away.
keys Escape
settled
acted "Ctrl+Shift+N" keys ctrl+shift+n
alive "New Project"
shot amiga-run-new-project
acted "a click into the name" xdotool mousemove 577 271 click 1
typed "amiga-game"
settled
acted "a click on the template list" xdotool mousemove 512 490 click 1
alive "the template list"
shot amiga-run-templates
acted "a click on the Amiga Assembly template" xdotool mousemove 348 659 click 1
amiga_game="$HOME/Documents/Tollix/amiga-game"
acted "Create" xdotool mousemove 288 535 click 1
eventually test -s "$amiga_game/vessmer-project.json" || fail "Create made no Amiga project"
grep -q '"run_target": "fs-uae"' "$amiga_game/vessmer-project.json" \
  || fail "the new Amiga project does not run on FS-UAE: $(cat "$amiga_game/vessmer-project.json")"
settled
alive "creating the Amiga project"
shot amiga-run-created
# F5 builds and runs: the program and deploy.txt reach the deploy folder and FS-UAE starts with
# the configuration. Its window is unmapped once it shows (it may never show here, with no
# ROMs or GL), so that the workbench's window is what is pictured.
emulator_window() {
  xdotool search --onlyvisible --name '^FS-UAE' 2>/dev/null | head -n 1
}
amiga_run_once() {  # NAME
  rm -f "$amiga_run/deploy/"* "$amiga_run/bin/fs-uae.args" "$amiga_run/bin/fs-uae.pid"
  keys F5
  eventually test -s "$amiga_run/bin/fs-uae.pid" || fail "$1: F5 started no FS-UAE"
  [[ "$(cat "$amiga_run/bin/fs-uae.args")" == "$amiga_config" ]] \
    || fail "$1: FS-UAE was started with: $(cat "$amiga_run/bin/fs-uae.args")"
  cmp -s "$amiga_game/build/main" <(printf '\000\000\003\363') \
    || fail "$1: the build left no program"
  cmp -s "$amiga_run/deploy/main" "$amiga_game/build/main" \
    || fail "$1: the deploy folder does not hold the program: $(ls "$amiga_run/deploy")"
  test -s "$amiga_run/deploy/deploy.txt" || fail "$1: the deploy folder holds no deploy.txt"
  emulator=$(cat "$amiga_run/bin/fs-uae.pid")
  local window=
  for _ in $(seq "$(tries 200)"); do
    window=$(emulator_window || true)
    [[ -n "$window" ]] && break
    kill -0 "$emulator" 2>/dev/null || break
    sleep 0.1
  done
  [[ -z "$window" ]] || xdotool windowunmap --sync "$window"
  # The emulator's window took the keys when it opened; the workbench's gets them back.
  xdotool windowfocus --sync "$window_id"
  settled
  alive "$1"
  shot "$1"
}
amiga_run_once amiga-run-unmounted
# The status line, right of the bottom panel's tabs.
amiga_status_box=(260 560 764 24)
yellow_in() {  # LEFT TOP WIDTH HEIGHT
  x_session_grab "$work/look.xwd"
  local yellow
  yellow=$(x_session_ask yellow "$work/look.xwd" "$@") || return 1
  ((yellow >= 30))
}
yellow_in "${amiga_status_box[@]}" \
  || fail "a run whose configuration mounts no deploy folder showed no warning on the status line"
# The emulator ended: its configuration now mounts the deploy folder, by a path written from the
# home folder, and the same run shows no warning.
end_emulator() {
  kill "$emulator" 2>/dev/null || true
  eventually eval '! kill -0 "$emulator" 2>/dev/null' || fail "FS-UAE did not end"
  xdotool windowfocus --sync "$window_id"
  settled
}
end_emulator
printf 'hard_drive_0 = ~/../amiga-run/deploy\n' >>"$amiga_config"
amiga_run_once amiga-run-mounted
! yellow_in "${amiga_status_box[@]}" \
  || fail "a run whose configuration mounts the deploy folder still warns on the status line"
end_emulator
quit_window
launch=()
HOME="$work/home"


# The File Manager tab: row menu
# A folder with a C64 program and a source, opened in the File Manager's tab (F10, Left twice
# to Window, Down, Return). A right-click on the program's row opens its context menu at the
# pointer; once the program's first bytes are read it offers to run it in VICE and on a C64
# Ultimate, pictured. A left-click beside the menu closes it and leaves the rows below as they
# were.
mkdir -p "$work/fm-row-menu"
printf '\001\010\013\010' >"$work/fm-row-menu/game.prg"
printf 'rts\n' >"$work/fm-row-menu/main.asm"
open_window file-manager-row-menu-before "$work/fm-row-menu"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its row menu"
shot file-manager-row-menu-pane
pane_box=$(region 340 215 400 400)
# Right of and below the pointer, where only a menu standing at the pointer reaches.
at_pointer=$(region 450 300 200 100)
xdotool mousemove 335 196 click 3
changes_from "$at_pointer" 450 300 200 100 || fail "a right-click on a row opened no menu at the pointer"
# The run entries join the menu once the program's first bytes are read.
settled 3
alive "opening a row's context menu"
shot file-manager-row-menu
xdotool mousemove 880 480 click 1
eventually test "$(region 340 215 400 400)" == "$pane_box" \
  || fail "a click beside the row menu did not close it"
alive "closing the row menu"
quit_window

# The File Manager tab: settings
# With the File Manager's tab in front the workbench's bar holds the pane's menus: F10 arms it,
# Right four times goes to Help, the fifth, Down opens it on Keyboard Shortcuts and a second Down
# and Enter choose File Manager Preferences…, which draws the pane's Settings page over the tab:
# inside the workbench its Appearance section says the theme and the menu bar follow Tollix, and
# its list has no Emulators.
mkdir -p "$work/fm-settings-project"
printf 'rts\n' >"$work/fm-settings-project/main.asm"
open_window file-manager-settings-before "$work/fm-settings-project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its Settings page"
shot file-manager-settings-tab
pane_box=$(region 0 26 1024 700)
keys F10 Right Right Right Right Down Down Return
changes_from "$pane_box" 0 26 1024 700 || fail "Help ▸ File Manager Preferences… of the File Manager's tab showed nothing"
settled
alive "the File Manager's Settings page"
shot file-manager-settings
# Its Close (Esc) button gives the tab back, and Ctrl+Q then ends the program.
settings_box=$(region 250 60 700 600)
xdotool mousemove 278 670 click 1
changes_from "$settings_box" 250 60 700 600 || fail "Close (Esc) left the File Manager's Settings page open"
settled
alive "closing the File Manager's Settings page"
shot file-manager-settings-closed
quit_window

echo "ok: $step pictures in $shots; Ctrl+Alt+T turned #$background into #$cycled"

# The File Manager tab: keys
# Window ▸ File Manager over a project of three files, the keys typed as a user types them:
# Arrow Down puts the cursor on the first row, Ctrl+B opens the Go-to picker over the panes and
# Escape closes it again, and Tab makes the right pane the active one, its location band lit.
# Each step is grabbed.
fm_keys_listing() { region 262 160 340 370; }
fm_keys_middle() { region 420 250 300 200; }
fm_keys_bands() { region 258 100 760 20; }
mkdir -p "$work/fm-keys"
for name in alpha.asm beta.asm gamma.prg; do printf 'rts\n' >"$work/fm-keys/$name"; done
open_window fm-keys-editor "$work/fm-keys"
fm_keys_editor=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$fm_keys_editor" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its keys"
shot fm-keys-tab
fm_keys_before=$(fm_keys_listing)
keys Down
changes_from "$fm_keys_before" 262 160 340 370 || fail "Arrow Down put no cursor in the listing"
settled
alive "Arrow Down in the File Manager tab"
shot fm-keys-arrow-down
fm_keys_closed=$(fm_keys_middle)
keys ctrl+b
changes_from "$fm_keys_closed" 420 250 300 200 || fail "Ctrl+B opened no Go-to picker"
settled
alive "Ctrl+B in the File Manager tab"
shot fm-keys-picker
keys Escape
eventually eval '[[ "$(fm_keys_middle)" == "$fm_keys_closed" ]]' \
  || fail "Escape left the Go-to picker open"
fm_keys_left_active=$(fm_keys_bands)
keys Tab
changes_from "$fm_keys_left_active" 258 100 760 20 || fail "Tab did not move to the right pane"
settled
alive "Tab in the File Manager tab"
shot fm-keys-right-active
fm_keys_right_active=$(fm_keys_bands)
keys Tab
changes_from "$fm_keys_right_active" 258 100 760 20 || fail "Tab did not move back to the left pane"
[[ "$(fm_keys_bands)" == "$fm_keys_left_active" ]] || fail "a second Tab left the left pane unlit"
quit_window
echo "ok: the File Manager tab's keys, pictured up to $last"

# The File Manager tab: menus
# With the File Manager's tab in front the workbench's bar holds the pane's menus: F10 arms it,
# Right twice goes to Go, Down opens it on its first entry that can be chosen (Parent Folder:
# there is no history yet), and two more Downs and Enter choose Bookmark This Folder, which the
# pane's notices confirm. Go opened again names Remove Bookmark; View shows the pane's entries;
# Ctrl+D, typed into the tab, removes the bookmark again.
mkdir -p "$work/fm-menus-project"
printf 'rts\n' >"$work/fm-menus-project/main.asm"
open_window file-manager-menus-before "$work/fm-menus-project"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for its menus"
shot file-manager-menus-tab
pane_box=$(region 0 26 1024 700)
keys F10 Right Right Down
changes_from "$pane_box" 0 26 1024 700 || fail "Go of the File Manager's tab did not open"
settled
shot file-manager-menu-go
menus_tab="$shots/$(printf '%02d' $((step - 1)))-file-manager-menus-tab.png"
acted "Bookmark This Folder" keys Down Down Return
# The menu closes at once; the pane's notice of the bookmark follows.
screen_changes_from "${x_session_digests[$menus_tab]}" && settled
alive "bookmarking from the File Manager's Go menu"
shot file-manager-bookmarked
cmp -s "$last" "$menus_tab" && fail "Bookmark This Folder changed nothing"
acted "Go opened again" keys F10 Right Right Down
shot file-manager-menu-go-bookmarked
acted "the View menu" keys Escape Escape F10 Right Right Right Down
alive "the File Manager's View menu"
shot file-manager-menu-view
acted "Escape on the View menu" keys Escape Escape
# Ctrl+D reaches the pane and toggles the bookmark off again, as its notice tells.
notices_box=$(region 250 380 700 200)
keys ctrl+d
changes_from "$notices_box" 250 380 700 200 || fail "Ctrl+D changed nothing in the File Manager's tab"
settled
alive "Ctrl+D in the File Manager's tab"
shot file-manager-ctrl-d
quit_window
echo "ok: the File Manager tab's menus, pictured up to $last"

# The File Manager tab: hex viewer
# A 100 MB file beside a project's entry: its row in the File Manager tab right-clicked and the
# row menu's "Open in Hex Viewer" chosen, the viewer shows the file's first 16 MiB; Page Down
# moves the dump a page on and End to its last rows, each pictured; Escape closes it.
mkdir -p "$work/fm-hex"
printf 'rts\n' >"$work/fm-hex/main.asm"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 390625)' \
  >"$work/fm-hex/big.bin"
open_window fm-hex-before "$work/fm-hex"
editor_box=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$editor_box" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager for the hex viewer"
shot fm-hex-tab
# The listing below the rows, where the row menu opens under the pointer.
below_rows=$(region 340 240 320 100)
xdotool mousemove 330 196 click 3
changes_from "$below_rows" 340 240 320 100 || fail "a right-click on big.bin's row opened no menu"
settled
alive "the row menu"
shot fm-hex-row-menu
menu=$(region 250 60 700 600)
xdotool mousemove 423 216 click 1
changes_from "$menu" 250 60 700 600 || fail "Open in Hex Viewer showed nothing"
# The dump is drawn once the file's head is read: its rows reach the card's foot.
eventually box_drawn 160 620 80 10 || fail "the hex viewer showed no dump"
settled
alive "opening the hex viewer"
shot fm-hex-top
dump=$(region 150 140 700 500)
keys Next
changes_from "$dump" 150 140 700 500 || fail "Page Down did not move the dump"
settled
shot fm-hex-page-down
dump=$(region 150 140 700 500)
keys End
changes_from "$dump" 150 140 700 500 || fail "End did not move the dump"
settled
shot fm-hex-end
viewer=$(region 250 60 700 600)
keys Escape
changes_from "$viewer" 250 60 700 600 || fail "Escape did not close the hex viewer"
settled
alive "closing the hex viewer"
shot fm-hex-closed
quit_window

# The File Manager tab: global keys over its dialogs
# In the File Manager tab Ctrl+B opens the Go-to picker, a layer of the pane's own; Ctrl+Q over
# it goes to the picker and leaves the workbench running, Escape closes the picker, and Ctrl+Q
# then ends the workbench, with status 0. Each step is grabbed.
mkdir -p "$work/fm-global"
for name in one.asm two.prg; do printf 'rts\n' >"$work/fm-global/$name"; done
open_window fm-global-editor "$work/fm-global"
fm_global_editor=$(region 250 60 700 600)
keys F10 Left Left Down Return
changes_from "$fm_global_editor" 250 60 700 600 || fail "Window ▸ File Manager showed no pane"
fm_tab_listed
alive "opening the File Manager tab"
shot fm-global-tab
fm_global_closed=$(region 420 250 300 200)
keys ctrl+b
changes_from "$fm_global_closed" 420 250 300 200 || fail "Ctrl+B opened no Go-to picker"
settled
alive "Ctrl+B in the File Manager tab"
shot fm-global-picker
keys ctrl+q
settled
alive "Ctrl+Q over the Go-to picker"
shot fm-global-picker-kept
keys Escape
eventually eval '[[ "$(region 420 250 300 200)" == "$fm_global_closed" ]]' \
  || fail "Escape left the Go-to picker drawn"
alive "Escape on the Go-to picker"
quit_window
echo "ok: Ctrl+Q over the File Manager's picker, pictured up to $last"
