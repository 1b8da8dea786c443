#!/usr/bin/env python3
"""The workbench's real window over a project folder that itself holds many files, beside ls,
and over a git repository of many untracked files with its Source Control tab on show.

    bash scripts/with-x --screen 1280x1024x24 \
        python3 tollix/bench/explorer_window.py TOLLIX [--entries 100000] [--rounds 5]
    bash scripts/with-x --screen 1024x768x24 \
        python3 tollix/bench/explorer_window.py TOLLIX --case source-control [--entries 100000]

For each count of entries, two projects are made in a scratch folder: a small one (its manifest
and a 60-line ACME entry) and a large one (the same two files and that many empty files beside
them, in the project's own folder). Rounds alternate which project goes first; each round starts
`tollix FOLDER` afresh for each, with a home folder of its own, as a user starts it, and
measures in the real window (a private X server):

- map: the spawn until the window is mapped; first screen: the spawn until the first frame
  that already shows what the window settles on, and the processor time of the program by the
  time it settled;
- key: a Down (then an Up) pressed into the editor, until the first frame whose pixels differ;
  the processor time of the program over those keys;
- memory: the program's resident memory at rest, its helper processes counted;
- File Manager: Window > File Manager (F10, Left, Left, Down, Return), from Return until the
  first frame whose left pane shows the listing it settles on;
- click: a press on a row of the File Manager tab, the pointer resting on it, until the first
  frame whose pixels differ; the processor time of the program over the clicks (the pointer's
  moves onto the rows among them).

Beside them, in the same rounds, `ls -lan FOLDER` and `ls -1 --group-directories-first FOLDER`
as whole processes (LC_ALL=C). Keys and clicks are sent through XTEST and the window's pixels
read with XGetImage straight from the server, so a poll costs about a millisecond. Prints each
round, then the medians with the machine's load.

Measured on the build machine shared with other builds, medians, large against small. While the
sidebar built, laid out and dropped every row on every frame (100,000 entries, 3 rounds, load
17.7-18.9): a key 458 ms against 13.9 ms (791 ms of processor time against 2), a click 490 ms
against 5.6 ms, 1,208 MiB at rest against 74, the first screen 6.57 s against 0.16 s, the File
Manager 2.25 x ls -lan. Building only the rows on show, with the widest label taken from the
listing (5 rounds, load 12.1-14.0): a key 12.4 ms against 12.2 ms (1.01 x), a click 7.8 ms
against 7.9 ms (0.99 x), 126 MiB against 74 (+52), the first screen 597 ms against 169 ms
(ls -1 228 ms), the File Manager 0.63 x ls -lan. With 10,000 entries (load 15-18) +6 MiB, a key
0.96 x and a click 1.01 x; with 1,000,000 (load 11) +260 MiB, a key 1.01 x, the first screen
5.34 s against 0.16 s (ls -1 3.97 s), nearly all of it the listing itself. Then the start no
longer listed the folder a second time at the window's first focus, and the listing sorts on
sixteen bytes of each name's key (load 0.1-1.0): with 100,000 entries (5 rounds) a key 0.99 x,
a click 0.98 x, +26.5 MiB, the first screen 261 ms against 140 ms (ls -1 190 ms), the File
Manager 0.49 x ls -lan; with 10,000 (5 rounds) a key 0.95 x, a click 1.01 x, +2.1 MiB, the first
screen +8.9 ms (ls -1 16.7 ms), the File Manager 0.53 x; with 1,000,000 (1 round, --settle 30)
a key 1.05 x, a click 1.11 x, +184 MiB, the first screen +1.03 s (ls -1 3.50 s).

With --case source-control each project is a git repository (`git init`, one commit of the
manifest and the entry), the small one with 10 untracked files beside them, the large one with
that many; each round starts the program, picks Window > Source Control and measures: show,
from Return until the panel's body settles (its toolbar comes back from muted when the status
read the tab asked for has ended); memory at rest with the tab on show; keys into the editor;
clicks on two rows of Changes (each marks or unmarks its row); then the commit message field
clicked, the processor time over 5 s at rest, and typed characters (a, then BackSpace) until
the field's pixels change. Beside them `git status --porcelain=v2 -z --untracked-files=all` of
each repository. With 100,000 untracked files, 5 rounds: while every row was built with its
tips on every view (the tab's fault as filed: show 1.10 s against 0.118 s, 1,060 MiB, a key
530 ms against 38, a click 862 ms against 127, typed text unseen while the field held the
keys); once only the rows on show were built and a quiet tick kept the view (load 15-20): show
426 ms (git 190 ms), a key 1.07 x, a click 1.31 x, +69 MiB, a typed character 0.9 ms, no
processor time at rest with the field focused; with the status split into its lists once per
read (load 11.6-14.2): a click 0.99 x, a key 1.04 x, +70 MiB, show 433 ms (git 172 ms); with a
Refresh no longer listing the Explorer again when it ends (load 9.5-10.1): show 238 ms against
42 ms (git 193 ms, the bound 343), a key 1.03 x, a click 0.89 x, +44 MiB, a typed character
1.6 ms against a key's 9.7, and at rest with the field focused no more processor time than the
small repository's (none measurable in 5 s).
"""

import argparse
import ctypes
import hashlib
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ENTRY_LINES = 60
WINDOW = (1024, 768)
# Where the workbench lays its parts out in a 1024 x 768 window (as the offscreen pictures
# show them): the editor's text, the File Manager tab's left pane and a row box in it.
EDITOR_BOX = (250, 60, 700, 600)
PANE_BOX = (250, 60, 380, 600)
PANE_ROWS = ((300, 196), (300, 222))
# The Source Control tab in the bottom panel: its body, the commit message field, two rows of
# its Changes list and the Return that picks Window > Source Control (the menu's sixth item).
PANEL_BOX = (0, 590, 1024, 178)
COMMIT_AT = (500, 606)
COMMIT_BOX = (158, 598, 300, 18)
CHANGE_ROWS = ((400, 658), (400, 680))
# The editor's text above the panel.
TEXT_BOX = (250, 60, 700, 450)
# The pause between two looks at the window, so that the looks leave the X server free to draw.
POLL = 0.001

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]

# A window that goes away under a read answers an error, which must not end this program.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: 0)
x11.XSetErrorHandler(_ERROR_HANDLER)
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("explorer_window: no X display: run it under scripts/with-x")


def now():
    return time.perf_counter()


class Picture:
    """A box of the window's pixels: a digest, and whether it holds more than one colour."""

    def __init__(self, window, box):
        x, y, w, h = box
        image = x11.XGetImage(display, window, x, y, w, h, 0xFFFFFFFF, 2)
        if not image:
            self.digest, self.drawn = None, False
            return
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        x11.XDestroyImage(image)
        self.digest = hashlib.md5(data).digest()
        self.drawn = data.count(data[:4]) * 4 != len(data)


def key(name, press=True):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1 if press else 0, 0)
    x11.XFlush(display)


def tap(name):
    key(name, True)
    key(name, False)


def pointer(window_at, x, y):
    xtst.XTestFakeMotionEvent(display, -1, window_at[0] + x, window_at[1] + y, 0)
    x11.XFlush(display)


def button(press):
    xtst.XTestFakeButtonEvent(display, 1, 1 if press else 0, 0)
    x11.XFlush(display)


def until_changed(window, box, before, limit=60.0):
    """Seconds from now until the box differs from `before`; None when it never did."""
    start = now()
    while now() - start < limit:
        if Picture(window, box).digest != before:
            return now() - start
        time.sleep(POLL)
    return None


def frames_until_calm(window, box, start, calm, limit, settle=2.0):
    """Polls the box until it stands still for `calm` seconds, and again while a look `settle`
    seconds later finds it changed (a listing that takes longer than the calm to arrive): the
    (time since `start`, digest, drawn) of each change."""
    seen = []
    while now() - start < limit:
        last_change = now()
        while now() - start < limit:
            p = Picture(window, box)
            if not seen or p.digest != seen[-1][1]:
                seen.append((now() - start, p.digest, p.drawn))
                last_change = now()
            elif now() - last_change >= calm:
                break
            time.sleep(POLL)
        time.sleep(settle)
        if Picture(window, box).digest == seen[-1][1]:
            break
    return seen


def first_settled(seen, drawn_only=True):
    """The time of the first frame that already showed the frame everything settled on."""
    if not seen:
        return None
    final = seen[-1][1]
    for at, digest, drawn in seen:
        if digest == final and (drawn or not drawn_only):
            return at
    return None


def find_window(pid, start, limit):
    while now() - start < limit:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                              "--name", "^Tollix"], capture_output=True, text=True).stdout.split()
        if out:
            return int(out[0]), now() - start
        time.sleep(0.005)
    return None, None


def window_origin(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", str(window)], capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if "Position:" in line:
            x, y = line.split("Position:")[1].split("(")[0].strip().split(",")
            return int(x), int(y)
    return 0, 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_tree_mib(pid, field):
    """A /proc status field (VmRSS:, VmHWM:) of the program and of its child processes, added
    up, in MiB."""
    pids = [pid]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        pids.append(int(entry))
            except OSError:
                pass
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith(field):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def key_times(window, box, keys):
    """Down and Up pressed by turns, each from rest: how long each took until the box's pixels
    changed."""
    times = []
    for k in range(keys):
        name = "Down" if k % 2 == 0 else "Up"
        before = Picture(window, box).digest
        key(name, True)
        t = until_changed(window, box, before, 30)
        key(name, False)
        if t is None:
            raise RuntimeError(f"a {name} key changed nothing")
        times.append(t)
        time.sleep(0.3)
    return times


def resident_mib(pid):
    """The resident memory of the program and of its child processes, in MiB."""
    return process_tree_mib(pid, "VmRSS:")


def peer(args):
    start = now()
    subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, LC_ALL="C"), check=True)
    return now() - start


def make_project(folder, entries):
    os.makedirs(folder)
    with open(os.path.join(folder, "vessmer-project.json"), "w") as f:
        f.write('{"version": 1, "name": "game", "default_target": "c64",\n'
                ' "targets": [{"name": "c64", "machine": "c64", "language": "6502-assembly",\n'
                '              "dialect": "acme", "toolchain": "acme",\n'
                '              "run_target": "vice-x64sc", "entry": "main.asm",\n'
                '              "source_roots": [], "settings": {}}]}\n')
    with open(os.path.join(folder, "main.asm"), "w") as f:
        f.write("!cpu 6510\n* = $0801\n")
        for i in range(ENTRY_LINES - 2):
            f.write(f"block{i}  lda #${i % 256:02x}\n")
    for i in range(entries):
        os.close(os.open(os.path.join(folder, f"game-{1000000 + i}.prg"),
                         os.O_WRONLY | os.O_CREAT, 0o600))


def make_repository(folder, entries):
    """A project in a git repository of its own with one commit of its two files, and `entries`
    small untracked files beside them."""
    make_project(folder, 0)
    git = ["git", "-C", folder, "-c", "user.name=bench", "-c", "user.email=bench@localhost",
           "-c", "core.fsmonitor=false"]
    subprocess.run(git + ["init", "-q"], check=True)
    subprocess.run(git + ["add", "vessmer-project.json", "main.asm"], check=True)
    subprocess.run(git + ["commit", "-q", "-m", "start"], check=True)
    for i in range(entries):
        with open(os.path.join(folder, f"game-{1000000 + i}.prg"), "w") as f:
            f.write("x\n")


def git_status_seconds(folder):
    return peer(["git", "-C", folder, "-c", "core.fsmonitor=false", "status",
                 "--porcelain=v2", "-z", "--untracked-files=all"])


def shot(shots, name):
    """The screen as a PNG file `shots/name.png`."""
    if not shots:
        return
    os.makedirs(shots, exist_ok=True)
    root = x11.XDefaultRootWindow(display)
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = x11.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, 2)
    if not image:
        return
    line = image.contents.bytes_per_line
    data = ctypes.string_at(image.contents.data, line * height)
    x11.XDestroyImage(image)
    rows = []
    for y in range(height):
        bgra = data[y * line:y * line + 4 * width]
        rgb = bytearray(3 * width)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload)))
    with open(os.path.join(shots, name + ".png"), "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(b"".join(rows), 1)) + chunk(b"IEND", b""))


def run_window(tollix, folder, scratch, keys, shots=None, settle=2.0):
    """One start of the program over the folder: its figures, in seconds and MiB; pictures of
    its steps into `shots` when given."""
    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
    env = dict(os.environ, HOME=home)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                 "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="run-", dir=scratch)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    figures = {}
    start = now()
    program = subprocess.Popen([tollix, folder], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        window, figures["map"] = find_window(program.pid, start, 120)
        if window is None:
            raise RuntimeError("no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=False)
        whole = (0, 0) + WINDOW
        seen = frames_until_calm(window, whole, start, 1.0, 300, settle)
        figures["first_screen"] = first_settled(seen)
        figures["start_cpu"] = cpu_seconds(program.pid)
        shot(shots, "first-screen")
        at = window_origin(window)
        time.sleep(2.0)
        figures["rest_mib"] = resident_mib(program.pid)

        # Keys into the editor: Down and Up by turns, each from rest.
        cpu = cpu_seconds(program.pid)
        times = key_times(window, EDITOR_BOX, keys)
        shot(shots, "keys")
        figures["key"] = statistics.median(times)
        figures["key_cpu"] = (cpu_seconds(program.pid) - cpu) / keys

        # Window > File Manager, from Return to the listing it settles on.
        for name in ("F10", "Left", "Left", "Down"):
            tap(name)
            time.sleep(0.25)
        time.sleep(0.5)
        key("Return", True)
        asked = now()
        key("Return", False)
        seen = frames_until_calm(window, PANE_BOX, asked, 1.5, 300, settle)
        figures["file_manager"] = first_settled(seen)
        shot(shots, "file-manager")

        # Clicks on two rows of the left pane by turns, the pointer resting on each first.
        times = []
        cpu = cpu_seconds(program.pid)
        for k in range(keys):
            x, y = PANE_ROWS[k % 2]
            pointer(at, x, y)
            time.sleep(0.6)
            before = Picture(window, PANE_BOX).digest
            button(True)
            t = until_changed(window, PANE_BOX, before, 30)
            button(False)
            if t is None:
                raise RuntimeError("a click on a row changed nothing")
            times.append(t)
        shot(shots, "clicks")
        figures["click"] = statistics.median(times)
        figures["click_cpu"] = (cpu_seconds(program.pid) - cpu) / keys
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)
    return figures


def start_program(tollix, folder, scratch):
    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
    env = dict(os.environ, HOME=home)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                 "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="run-", dir=scratch)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    program = subprocess.Popen([tollix, folder], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return program, [home, env["XDG_RUNTIME_DIR"]]


def stop_program(program, folders):
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


def run_source_control(tollix, folder, scratch, keys, shots=None, settle=2.0):
    """One start over a git repository, then Window > Source Control: its figures."""
    figures = {}
    start = now()
    program, folders = start_program(tollix, folder, scratch)
    try:
        window, _ = find_window(program.pid, start, 120)
        if window is None:
            raise RuntimeError("no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=False)
        frames_until_calm(window, (0, 0) + WINDOW, start, 1.0, 300, settle)
        at = window_origin(window)
        time.sleep(1.0)

        # Window > Source Control, from Return until the panel settles on its lists.
        for name in ["F10", "Left", "Left"] + ["Down"] * 6:
            tap(name)
            time.sleep(0.25)
        time.sleep(0.5)
        key("Return", True)
        asked = now()
        key("Return", False)
        seen = frames_until_calm(window, PANEL_BOX, asked, 1.5, 300, settle)
        figures["show"] = first_settled(seen)
        shot(shots, "source-control")
        time.sleep(2.0)
        figures["rest_mib"] = resident_mib(program.pid)

        # Keys into the editor, the tab on show.
        cpu = cpu_seconds(program.pid)
        times = key_times(window, TEXT_BOX, keys)
        figures["key"] = statistics.median(times)
        figures["key_cpu"] = (cpu_seconds(program.pid) - cpu) / keys

        # Clicks on two rows of Changes by turns: each marks its row or unmarks it.
        times = []
        for k in range(keys):
            x, y = CHANGE_ROWS[k % 2]
            pointer(at, x, y)
            time.sleep(0.6)
            before = Picture(window, PANEL_BOX).digest
            button(True)
            t = until_changed(window, PANEL_BOX, before, 30)
            button(False)
            if t is None:
                raise RuntimeError("a click on a Changes row changed nothing")
            times.append(t)
            time.sleep(0.4)  # no double click with the next press
        shot(shots, "marked")
        figures["click"] = statistics.median(times)

        # The commit message field focused: the processor at rest, then typed characters.
        pointer(at, *COMMIT_AT)
        time.sleep(0.3)
        button(True)
        button(False)
        time.sleep(2.0)
        cpu = cpu_seconds(program.pid)
        time.sleep(5.0)
        figures["field_rest_cpu"] = (cpu_seconds(program.pid) - cpu) / 5.0
        times = []
        for k in range(keys):
            before = Picture(window, COMMIT_BOX).digest
            name = "a" if k % 2 == 0 else "BackSpace"
            key(name, True)
            t = until_changed(window, COMMIT_BOX, before, 30)
            key(name, False)
            if t is None:
                raise RuntimeError(f"a typed {name} did not show in the commit field")
            times.append(t)
            time.sleep(0.3)
        figures["typed"] = statistics.median(times)
        shot(shots, "typed")
    finally:
        stop_program(program, folders)
    return figures


def source_control_main(tollix, entries, args, scratch):
    small = os.path.join(scratch, f"repo-small-{entries}")
    large = os.path.join(scratch, f"repo-large-{entries}")
    make_repository(small, 10)
    made = now()
    make_repository(large, entries)
    print(f"# a repository with {entries} untracked files made in {now() - made:.1f} s, "
          f"load {load():.1f}", flush=True)
    rows = {"small": [], "large": [], "git_small": [], "git_large": []}
    for r in range(args.rounds):
        order = ["small", "large"] if r % 2 == 0 else ["large", "small"]
        for which in order:
            try:
                figures = run_source_control(tollix, small if which == "small" else large,
                                             scratch, args.keys,
                                             args.shots and os.path.join(args.shots, "sc-" + which),
                                             args.settle)
            except RuntimeError as e:
                print(f"source control round {r} {which}: no figures: {e}", flush=True)
                continue
            figures["load"] = load()
            rows[which].append(figures)
            print(f"source control round {r} {which}: " + ", ".join(
                f"{k} {v * 1000:.1f} ms" if k not in ("rest_mib", "load", "field_rest_cpu")
                else f"{k} {v:.3f}" for k, v in figures.items()), flush=True)
        rows["git_small"].append(git_status_seconds(small))
        rows["git_large"].append(git_status_seconds(large))

    def med(which, field):
        values = [f[field] for f in rows[which]]
        return statistics.median(values) if values else float("nan")
    git_s, git_l = statistics.median(rows["git_small"]), statistics.median(rows["git_large"])
    print(f"== source control, {entries} untracked files, medians of {args.rounds} rounds, "
          f"load {min(med('small', 'load'), med('large', 'load')):.1f}-"
          f"{max(med('small', 'load'), med('large', 'load')):.1f}")
    for field in ("show", "key", "key_cpu", "click", "typed"):
        s, l = med("small", field), med("large", field)
        print(f"  {field:15s} small {s * 1000:8.1f} ms  large {l * 1000:8.1f} ms  "
              f"large/small {l / s if s else float('nan'):5.2f}")
    print(f"  {'field_rest_cpu':15s} small {med('small', 'field_rest_cpu'):8.4f} s/s "
          f"large {med('large', 'field_rest_cpu'):8.4f} s/s")
    print(f"  {'rest_mib':15s} small {med('small', 'rest_mib'):8.1f}     "
          f"large {med('large', 'rest_mib'):8.1f}     "
          f"large-small {med('large', 'rest_mib') - med('small', 'rest_mib'):7.1f} MiB")
    print(f"  git status --porcelain=v2 -z --untracked-files=all: small {git_s * 1000:.1f} ms, "
          f"large {git_l * 1000:.1f} ms")
    print(f"  bounds: show {med('large', 'show') * 1000:.1f} ms (<= git {git_l * 1000:.1f} + 150), "
          f"key {med('large', 'key') / med('small', 'key'):.2f} x (<= 1.1), "
          f"click {med('large', 'click') / med('small', 'click'):.2f} x (<= 1.1), "
          f"memory +{med('large', 'rest_mib') - med('small', 'rest_mib'):.1f} MiB (<= 100), "
          f"typed {med('large', 'typed') * 1000:.1f} ms (<= a key {med('large', 'key') * 1000:.1f}), "
          f"CPU at rest {med('large', 'field_rest_cpu'):.4f} (<= {med('small', 'field_rest_cpu'):.4f})",
          flush=True)
    shutil.rmtree(small)
    shutil.rmtree(large)


def load():
    return os.getloadavg()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tollix")
    parser.add_argument("--entries", default="100000",
                        help="counts of entries, comma-separated")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds a screen must stay as it is, looked at again, to count as "
                             "settled (a million entries want 30)")
    parser.add_argument("--keys", type=int, default=10)
    parser.add_argument("--scratch", default=None, help="where the projects are made")
    parser.add_argument("--shots", default=None, help="a folder for pictures of each step")
    parser.add_argument("--case", choices=("explorer", "source-control"), default="explorer",
                        help="a project of many files, or a git repository of many untracked "
                             "ones shown in the Source Control tab")
    args = parser.parse_args()
    tollix = os.path.realpath(args.tollix)
    scratch = tempfile.mkdtemp(prefix="explorer-window-", dir=args.scratch)
    try:
        if args.case == "source-control":
            for entries in [int(n) for n in args.entries.split(",")]:
                source_control_main(tollix, entries, args, scratch)
            return
        for entries in [int(n) for n in args.entries.split(",")]:
            small = os.path.join(scratch, f"small-{entries}")
            large = os.path.join(scratch, f"large-{entries}")
            make_project(small, 0)
            made = now()
            make_project(large, entries)
            print(f"# {entries} entries made in {now() - made:.1f} s, load {load():.1f}",
                  flush=True)
            rows = {"small": [], "large": [], "ls_lan": [], "ls_1": []}
            for r in range(args.rounds):
                order = ["small", "large"] if r % 2 == 0 else ["large", "small"]
                for which in order:
                    try:
                        figures = run_window(tollix, small if which == "small" else large,
                                             scratch, args.keys,
                                             args.shots and os.path.join(args.shots, which),
                                             args.settle)
                    except RuntimeError as e:
                        print(f"{entries} round {r} {which}: no figures: {e}", flush=True)
                        continue
                    figures["load"] = load()
                    rows[which].append(figures)
                    print(f"{entries} round {r} {which}: " + ", ".join(
                        f"{k} {v * 1000:.1f} ms" if k not in ("rest_mib", "load")
                        else f"{k} {v:.1f}" for k, v in figures.items()), flush=True)
                peers = [("ls_lan", ["ls", "-lan", large]),
                         ("ls_1", ["ls", "-1", "--group-directories-first", large])]
                if r % 2:
                    peers.reverse()
                for name, command in peers:
                    rows[name].append(peer(command))
                print(f"{entries} round {r} peers: ls -lan {rows['ls_lan'][-1] * 1000:.1f} ms, "
                      f"ls -1 {rows['ls_1'][-1] * 1000:.1f} ms", flush=True)

            def med(which, field):
                values = [f[field] for f in rows[which]]
                return statistics.median(values) if values else float("nan")
            ls_lan = statistics.median(rows["ls_lan"])
            ls_1 = statistics.median(rows["ls_1"])
            print(f"== {entries} entries, medians of {args.rounds} rounds, "
                  f"load {min(med('small', 'load'), med('large', 'load')):.1f}-"
                  f"{max(med('small', 'load'), med('large', 'load')):.1f}")
            for field in ("map", "first_screen", "start_cpu", "key", "key_cpu",
                          "file_manager", "click", "click_cpu"):
                s, l = med("small", field), med("large", field)
                print(f"  {field:13s} small {s * 1000:8.1f} ms  large {l * 1000:8.1f} ms  "
                      f"large/small {l / s if s else float('nan'):5.2f}")
            print(f"  {'rest_mib':13s} small {med('small', 'rest_mib'):8.1f}     "
                  f"large {med('large', 'rest_mib'):8.1f}     "
                  f"large-small {med('large', 'rest_mib') - med('small', 'rest_mib'):7.1f} MiB")
            print(f"  ls -lan {ls_lan * 1000:.1f} ms, ls -1 --group-directories-first "
                  f"{ls_1 * 1000:.1f} ms")
            print(f"  bounds: key {med('large', 'key') / med('small', 'key'):.2f} x (<= 1.1), "
                  f"click {med('large', 'click') / med('small', 'click'):.2f} x (<= 1.1), "
                  f"first screen {(med('large', 'first_screen') - med('small', 'first_screen')) * 1000:.1f}"
                  f" ms later (<= ls -1 {ls_1 * 1000:.1f} ms), memory "
                  f"+{med('large', 'rest_mib') - med('small', 'rest_mib'):.1f} MiB (<= 100), "
                  f"File Manager {med('large', 'file_manager') / ls_lan:.2f} x ls -lan (<= 1.0)",
                  flush=True)
            shutil.rmtree(small)
            shutil.rmtree(large)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
