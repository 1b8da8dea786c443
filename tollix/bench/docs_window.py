#!/usr/bin/env python3
"""The workbench's real window over a project that holds hostile Markdown, or that names an NDK
folder of huge autodoc files.

    bash scripts/with-x --screen 1280x1024x24 \
        python3 tollix/bench/docs_window.py TOLLIX [--rounds 5] [--parts preview,ndk]

preview: for each shape (a 4.76 MB line of inline markup, 1,000,000 links, 2 MB of "*_", 50 MB
of plain words) a project whose entry is that file is started afresh (a home of its own, the Vim
profile), and `:preview` typed once the first screen settled. Measured: from Return until the
first frame of the page it settles on; then, for five seconds from Return, F10 and Escape by
turns, each until the first frame whose menu bar differs: the slowest answer (the page's own
first frame of what it settles on is looked for in the same polls); then Ctrl+End until the
page moves; the program's peak resident memory (its helpers counted) over its memory before
`:preview`.

ndk: an Amiga project whose NDK's Autodocs folder holds 40 files of 60 MB (sparse; --ndk-size
and --ndk-text write other sizes, or entries written out), against the
same project with an empty Autodocs folder, rounds alternating which goes first: the spawn until
the first frame of the screen it settles on, and the peak resident memory by then and two
seconds later.

Prints each round, then the medians with the machine's load.

Measured on the build machine shared with other builds. Before, as filed: the 4.76 MB line
20.5 s busy and 1.24 GB; a million links 20.5 s, then Ctrl+End 40.4 s, 1.93 GB; 2 MB of "*_"
10.1 s, 876 MB; 50 MB of words 6.7 s, 2.22 GB; the 40 x 60 MB NDK showed the window after 53.3 s
at 8.8 GB. With the page built once per change of its text and bounded (3 rounds each, load
22-31): the 4.76 MB line painted in 267 ms, slowest key 210 ms (worst 279), +50 MiB; a million
links (5 rounds, load 23-26) 132 ms, 77 ms (worst 126), +31 MiB; "*_" 267 ms, 267 ms (worst
286), +67 MiB; 50 MB of words 151 ms, 144 ms (worst 151), +52 MiB; the same keys over the links'
source without :preview 17 ms. With the NDK read as a job within its bounds (5 rounds, load
25-27): the first screen 168 ms against 184 ms without, peak 75 MiB against 75; 40 files of
15 MB of entries written out (3 rounds, load 21): 172 ms against 148 ms, peak 379 MiB against 75.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from explorer_window import (WINDOW, Picture, find_window, first_settled,  # noqa: E402
                             frames_until_calm, key, now, process_tree_mib, resident_mib, shot,
                             tap, until_changed)

EDITOR_BOX = (250, 60, 700, 600)
BAR_BOX = (0, 0, 700, 24)
SHAPES = {
    "inline_4_76MB": ("**bold** *em* `code` [link](u) and _more_ ", 4_760_000, False),
    "links_1M": ("[link](https://x.invalid/)\n", 27_000_000, False),
    "star_underscore_2MB": ("*_", 2_000_000, False),
    "words_50MB": ("plain words of an ordinary line of text\n", 50_000_000, False),
}


def peak_mib(pid):
    """The peak resident memory of the program and its child processes, in MiB."""
    return process_tree_mib(pid, "VmHWM:")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def c64_project(folder, entry):
    write(os.path.join(folder, "vessmer-project.json"),
          '{"version": 1, "name": "notes", "default_target": "c64",\n'
          ' "targets": [{"name": "c64", "machine": "c64", "language": "6502-assembly",\n'
          '              "dialect": "acme", "toolchain": "acme", "run_target": "vice-x64sc",\n'
          f'              "entry": "{entry}", "source_roots": [], "settings": {{}}}}]}}\n')


ENTRY = ("\fdos.library/Open                                        dos.library/Open\n\n"
         "   NAME\n\tOpen -- Open a file for input or output\n\n   SYNOPSIS\n"
         "\tfile = Open( name, accessMode )\n\tD0             D1    D2\n\n   SEE ALSO\n"
         "\tClose(), dos/dos.h\n\n")


def amiga_project(folder, ndk_files, size=60_000_000, text=False):
    include = os.path.join(folder, "NDK", "Include_H")
    os.makedirs(include, exist_ok=True)
    autodocs = os.path.join(folder, "NDK", "Autodocs")
    os.makedirs(autodocs, exist_ok=True)
    for i in range(ndk_files):
        with open(os.path.join(autodocs, f"lib{i:02d}.doc"), "w") as f:
            if text:
                f.write(ENTRY * (size // len(ENTRY)))
            else:
                f.write("lib.library/Func lib.library/Func\n")
                f.truncate(size)
    write(os.path.join(folder, "main.c"), "int main(void) { return 0; }\n")
    write(os.path.join(folder, "vessmer-project.json"),
          '{"version": 1, "name": "game", "default_target": "amiga",\n'
          ' "targets": [{"name": "amiga", "machine": "amiga", "language": "c", "dialect": "c",\n'
          '              "toolchain": "vbcc", "run_target": "fs-uae", "entry": "main.c",\n'
          '              "source_roots": [],\n'
          f'              "settings": {{"vbcc": {{"ndk": "{include}"}}}}}}]}}\n')


class Program:
    def __init__(self, tollix, folder, scratch, vim=False):
        self.home = tempfile.mkdtemp(prefix="home-", dir=scratch)
        if vim:
            write(os.path.join(self.home, ".config", "vessmer-editor", "config.json"),
                  '{"keymap_profile": "vim"}\n')
        env = dict(os.environ, HOME=self.home)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                     "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="run-", dir=scratch)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        self.runtime = env["XDG_RUNTIME_DIR"]
        self.start = now()
        self.process = subprocess.Popen([tollix, folder], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=env)
        self.window, self.map = find_window(self.process.pid, self.start, 300)
        if self.window is None:
            self.end()
            raise RuntimeError("no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], check=False)

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def preview_round(tollix, folder, scratch, shots, name, preview=True, early=False):
    program = Program(tollix, folder, scratch, vim=True)
    figures = {}
    try:
        whole = (0, 0) + WINDOW
        if not early:
            frames_until_calm(program.window, whole, program.start, 1.0, 300)
            time.sleep(1.0)
        before = resident_mib(program.process.pid)
        figures["rss_before"] = before
        if preview:
            subprocess.run(["xdotool", "type", "--delay", "30", ":preview"], check=False)
        time.sleep(0.5)
        if not early:
            frames_until_calm(program.window, EDITOR_BOX, now(), 0.5, 30, 0.5)
        shown = Picture(program.window, EDITOR_BOX).digest
        key("Return", True)
        asked = now()
        key("Return", False)
        # F10 and Escape by turns for five seconds, each until the menu bar's pixels change:
        # the slowest answer. Every look at the bar also looks at the editor, so the page's
        # first frame of what it settles on is seen however the keys fall.
        slowest = 0.0
        answers = 0
        editor = [(0.0, shown)]

        def look_editor():
            digest = Picture(program.window, EDITOR_BOX).digest
            if digest != editor[-1][1]:
                editor.append((now() - asked, digest))
        k = 0
        while now() - asked < 5.0:
            name_k = "F10" if k % 2 == 0 else "Escape"
            before_bar = Picture(program.window, BAR_BOX).digest
            pressed = now()
            tap(name_k)
            while now() - pressed < 120:
                look_editor()
                if Picture(program.window, BAR_BOX).digest != before_bar:
                    break
                time.sleep(0.001)
            slowest = max(slowest, now() - pressed)
            answers += 1
            k += 1
            time.sleep(0.05)
            look_editor()
        if k % 2 == 1:
            tap("Escape")
        time.sleep(2.0)
        look_editor()
        final = editor[-1][1]
        figures["slowest_key"] = slowest
        figures["keys"] = answers
        figures["painted"] = next(at for at, digest in editor if digest == final)
        # Ctrl+End to the page's end, until the editor's pixels change.
        key("Control_L", True)
        pressed = now()
        tap("End")
        t = until_changed(program.window, EDITOR_BOX, final, 120)
        key("Control_L", False)
        figures["ctrl_end"] = t if t is not None else now() - pressed
        figures["peak_growth"] = peak_mib(program.process.pid) - before
        shot(shots, f"preview-{name}")
    finally:
        program.end()
    return figures


def ndk_round(tollix, folder, scratch, shots, name):
    program = Program(tollix, folder, scratch)
    figures = {}
    try:
        whole = (0, 0) + WINDOW
        seen = frames_until_calm(program.window, whole, program.start, 1.0, 300)
        figures["first_screen"] = first_settled(seen)
        time.sleep(2.0)
        figures["peak_mib"] = peak_mib(program.process.pid)
        shot(shots, f"ndk-{name}")
    finally:
        program.end()
    return figures


def load():
    return os.getloadavg()[0]


def show(label, figures):
    print(f"{label}: " + ", ".join(
        f"{k} {v * 1000:.1f} ms" if k in ("painted", "slowest_key", "first_screen", "ctrl_end")
        else f"{k} {v:.1f}" for k, v in figures.items()) + f", load {load():.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tollix")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--parts", default="preview,ndk")
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--no-preview", action="store_true",
                        help="the same keys over the file's source, without :preview")
    parser.add_argument("--early", action="store_true",
                        help=":preview as soon as the window is mapped, while the file loads")
    parser.add_argument("--ndk-size", type=int, default=60_000_000,
                        help="bytes in each of the 40 autodoc files")
    parser.add_argument("--ndk-text", action="store_true",
                        help="autodoc entries written out, not a sparse file")
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--shots", default=None)
    args = parser.parse_args()
    tollix = os.path.realpath(args.tollix)
    scratch = tempfile.mkdtemp(prefix="docs-window-", dir=args.scratch)
    parts = args.parts.split(",")
    try:
        if "preview" in parts:
            for shape in args.shapes.split(","):
                unit, size, _ = SHAPES[shape]
                folder = os.path.join(scratch, shape)
                c64_project(folder, "page.md")
                with open(os.path.join(folder, "page.md"), "w") as f:
                    f.write(unit * (size // len(unit) + 1))
                rows = []
                for r in range(args.rounds):
                    try:
                        figures = preview_round(tollix, folder, scratch, args.shots, shape,
                                                not args.no_preview, args.early)
                    except RuntimeError as e:
                        print(f"{shape} round {r}: no figures: {e}", flush=True)
                        continue
                    rows.append(figures)
                    show(f"{shape} round {r}", figures)
                if rows:
                    med = {k: statistics.median(f[k] for f in rows) for k in rows[0]}
                    worst = max(f["slowest_key"] for f in rows)
                    print(f"== {shape}: medians of {len(rows)}: painted {med['painted'] * 1000:.0f}"
                          f" ms, slowest key {med['slowest_key'] * 1000:.0f} ms (worst "
                          f"{worst * 1000:.0f} ms), peak growth {med['peak_growth']:.0f} MiB, "
                          f"load {load():.1f}", flush=True)
                shutil.rmtree(folder)
        if "ndk" in parts:
            without = os.path.join(scratch, "ndk-empty")
            huge = os.path.join(scratch, "ndk-huge")
            amiga_project(without, 0)
            amiga_project(huge, 40, args.ndk_size, args.ndk_text)
            rows = {"empty": [], "huge": []}
            for r in range(args.rounds):
                order = ["empty", "huge"] if r % 2 == 0 else ["huge", "empty"]
                for which in order:
                    try:
                        figures = ndk_round(tollix, without if which == "empty" else huge,
                                            scratch, args.shots, which)
                    except RuntimeError as e:
                        print(f"ndk round {r} {which}: no figures: {e}", flush=True)
                        continue
                    rows[which].append(figures)
                    show(f"ndk round {r} {which}", figures)
            if rows["empty"] and rows["huge"]:
                def med(which, field):
                    return statistics.median(f[field] for f in rows[which])
                print(f"== ndk: medians of {args.rounds}: first screen "
                      f"{med('empty', 'first_screen') * 1000:.0f} ms without, "
                      f"{med('huge', 'first_screen') * 1000:.0f} ms with 40 x {args.ndk_size / 1e6:.0f} MB "
                      f"(+{(med('huge', 'first_screen') - med('empty', 'first_screen')) * 1000:.0f}"
                      f" ms, bound +100); peak {med('empty', 'peak_mib'):.0f} MiB against "
                      f"{med('huge', 'peak_mib'):.0f} MiB "
                      f"(+{med('huge', 'peak_mib') - med('empty', 'peak_mib'):.0f}, bound +1024), "
                      f"load {load():.1f}", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
