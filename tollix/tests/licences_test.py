#!/usr/bin/env python3
"""Checks the licence document against what the build really made.

Every shared library the program names as needed (and those our own libraries need, where they
are shared), every third-party file an object embeds with .incbin and every npm source the
build compiles must have its package's section; the document must keep its form: CRLF line
ends only, no tabs or other control characters.

usage: licences_test.py PROGRAM DOCUMENT BUILD-DIR NPM-ROOT SOURCE-ROOT
"""

import glob
import json
import os
import re
import subprocess
import sys

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout


def debian_source(path):
    for name in [path] + ([path[4:]] if path.startswith("/usr/") else []):
        out = run("dpkg-query", "-S", name)
        if out:
            package = out.splitlines()[0].rpartition(": ")[0].split(", ")[0].split(":")[0]
            return run("dpkg-query", "-W", "-f=${source:Package}", package).strip()
    return None


def npm_name(path, npm_root):
    parts = os.path.relpath(path, npm_root).split(os.sep)
    return "/".join(parts[:2] if parts[0].startswith("@") else parts[:1])


def inside(path, root):
    return os.path.commonpath([path, root]) == root


def main():
    program, document, build_dir, npm_root, source_root = (os.path.realpath(a)
                                                           for a in sys.argv[1:6])
    with open(document, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    check(text.startswith("# Third-Party Licences\r\n\r\nThis program is built with "),
          "the document does not open with its heading and the counting paragraph")
    check(raw.count(b"\n") == raw.count(b"\r\n") and raw.count(b"\r") == raw.count(b"\r\n"),
          "a line ends otherwise than with CRLF")
    check(not re.search(r"[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]", text),
          "the document holds a tab or another control character")
    sections = set(re.findall(r"^## (\S+) \S+\r$", text, re.M))
    # Each component's heading is followed by the line that says which packages bring it and
    # how the program uses them: the one line besides the headings that the Docs search reads.
    uses = r"(linked|compiled in|embedded)(, (linked|compiled in|embedded))*"
    used_by = re.compile(r"^Used by: Tollix \(" + uses + r"\), from the "
                         r"(Debian|npm) packages? \S+(, \S+)*\.$")
    lines = text.split("\r\n")
    headings, fence = [], None
    for i, line in enumerate(lines):
        if fence is None and line.startswith("```"):
            fence = line
        elif fence is not None and line == fence:
            fence = None
        elif fence is None and line.startswith("## "):
            headings.append(i)
    check(headings, "the document has no component headings")
    for i in headings:
        following = lines[i + 2] if i + 2 < len(lines) else ""
        check(lines[i + 1] == "" and used_by.match(following),
              f"{lines[i]}: not followed by a blank line and its Used by: line")

    def covered(name, what):
        check(name in sections, f"{what}: no section for {name}")

    # Shared libraries the program needs, as the loader finds them; our own (a build with
    # shared libraries) are looked into for theirs.
    elves, seen = [program], set()
    while elves:
        elf = elves.pop()
        needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", elf))
        check(needed or elf != program, f"readelf found no needed libraries in {program}")
        found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", elf), re.M))
        for soname in needed:
            if soname in seen:
                continue
            seen.add(soname)
            path = found.get(soname) or next(
                (p for p in glob.glob(f"/lib*/{soname}") + glob.glob(f"/lib*/*/{soname}")), None)
            if path is None:
                failures.append(f"{soname}: the loader does not find it")
                continue
            if inside(os.path.realpath(path), build_dir):
                elves.append(path)
                continue
            source = debian_source(os.path.realpath(path))
            check(source, f"{soname}: no Debian package owns {path}")
            if source:
                covered(source, soname)

    # Files embedded by the assembler.
    for asm in glob.glob(os.path.join(build_dir, "**", "*.S"), recursive=True):
        with open(asm, encoding="utf-8") as f:
            for path in re.findall(r'\.incbin "([^"]+)"', f.read()):
                path = os.path.realpath(path)
                if inside(path, npm_root):
                    covered(npm_name(path, npm_root), path)
                elif not inside(path, source_root) and not inside(path, build_dir):
                    source = debian_source(path)
                    check(source, f"{path}: no Debian package owns it")
                    if source:
                        covered(source, path)

    # Sources compiled from npm packages.
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            if inside(path, npm_root):
                covered(npm_name(path, npm_root), path)

    for text in sorted(set(failures)):
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
