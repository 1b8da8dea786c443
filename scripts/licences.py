#!/usr/bin/env python3
"""Writes the third-party licence document that the program carries.

Each input is one thing the build takes from outside: a shared library it links, a source or
header it compiles, a file it embeds, or a Debian package named outright (the compiler's
runtime). Inputs are grouped by the package that ships them, a Debian source package or an
npm package, and each package gets one section with the licence file it ships, as it ships
it. Files of our own tree or of the build tree are not third-party and are left out.

The document is Markdown with CRLF line ends. Tabs become spaces and other control
characters are dropped, so that the text shows the same in any viewer.

With --grouped-out it also writes the File Manager's page of the same inputs: its own terms
first, then the font and the icon set, then the libraries, those whose licence texts are the
same under one heading.

usage: licences.py --out FILE --source-root DIR --npm-root DIR [--grouped-out FILE]
                   [--linked PATH]... [--compiled PATH]... [--embedded PATH]...
                   [--package DEBIAN-PACKAGE]...
"""

import argparse
import json
import os
import subprocess
import sys

LINKED, COMPILED, EMBEDDED = "linked", "compiled in", "embedded"
LICENCE_NAMES = ("LICENSE", "LICENCE", "COPYING", "LICENSE.md", "LICENSE.txt", "license")


class Section:
    def __init__(self, key, title, origin, licence_path, licence_name=None):
        self.key = key
        self.title = title
        self.origin = origin  # "Debian" or "npm"
        self.licence_path = licence_path
        self.licence_name = licence_name  # npm's "license" field; Debian's is read from the file
        self.packages = set()
        self.uses = set()

    @property
    def is_library(self):
        return self.uses != {EMBEDDED}


def fail(text):
    print(f"licences.py: {text}", file=sys.stderr)
    sys.exit(1)


def inside(path, root):
    try:
        return os.path.commonpath([path, root]) == root
    except ValueError:
        return False


def npm_package(path, npm_root):
    """The npm package directory a file under node_modules belongs to."""
    parts = os.path.relpath(path, npm_root).split(os.sep)
    depth = 2 if parts[0].startswith("@") else 1
    return os.path.join(npm_root, *parts[:depth])


def debian_owners(paths):
    """The Debian package of each path, asked of dpkg in one go."""
    owners = {}
    wanted = {}
    for path in paths:
        wanted[path] = path
        # dpkg may know a merged-/usr file by its old name under /lib.
        if path.startswith("/usr/"):
            wanted[path[4:]] = path
    if not wanted:
        return owners
    out = subprocess.run(["dpkg-query", "-S", *wanted], capture_output=True, text=True)
    for line in out.stdout.splitlines():
        # "pkg:arch: /path" or "pkg1, pkg2: /path"; diversions are not expected here.
        names, _, name = line.rpartition(": ")
        if name in wanted and not names.startswith("diversion"):
            owners.setdefault(wanted[name], names.split(", ")[0].split(":")[0])
    for path in paths:
        if path not in owners:
            fail(f"no Debian package owns {path}")
    return owners


def debian_sources(packages):
    """The source package and version of each installed Debian package."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${binary:Package}\t${source:Package}\t${source:Version}\n",
         *packages], capture_output=True, text=True)
    sources = {}
    for line in out.stdout.splitlines():
        binary, name, version = line.split("\t")
        sources[binary.split(":")[0]] = (name, version)
    for package in packages:
        if package not in sources:
            fail(f"the Debian package {package} is not installed")
    return sources


def clean(text):
    kept = []
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = line.expandtabs(8)
        line = "".join(c for c in line if c >= " " and c != "\x7f")
        kept.append(line.rstrip())
    while kept and not kept[-1]:
        kept.pop()
    while kept and not kept[0]:
        kept.pop(0)
    return kept


def fence_for(lines):
    fence = "```"
    while any(line.lstrip().startswith(fence) for line in lines):
        fence += "`"
    return fence


def collect(args):
    sections = {}

    def add(key, title, origin, licence, package, use, licence_name=None):
        if key not in sections:
            sections[key] = Section(key, title, origin, licence, licence_name)
        sections[key].packages.add(package)
        sections[key].uses.add(use)

    def npm(directory, use):
        manifest = os.path.join(directory, "package.json")
        try:
            with open(manifest, encoding="utf-8") as f:
                info = json.load(f)
        except (OSError, ValueError) as e:
            fail(f"cannot read {manifest}: {e}")
        name, version = info.get("name", os.path.basename(directory)), info.get("version", "")
        licence = next((os.path.join(directory, n) for n in LICENCE_NAMES
                        if os.path.isfile(os.path.join(directory, n))), None)
        if licence is None:
            fail(f"the npm package {name} ships no licence file")
        add(("npm", name), f"{name} {version}".strip(), "npm", licence, name, use,
            info.get("license") if isinstance(info.get("license"), str) else None)

    source_root = os.path.realpath(args.source_root)
    npm_root = os.path.realpath(args.npm_root)
    build_root = os.path.realpath(os.path.dirname(os.path.abspath(args.out)))
    debian_files = []  # (path, use)
    for use, paths in ((LINKED, args.linked), (COMPILED, args.compiled),
                       (EMBEDDED, args.embedded)):
        for given in paths:
            path = os.path.realpath(given)
            if not os.path.exists(path):
                fail(f"{given} does not exist")
            if inside(path, npm_root):
                npm(npm_package(path, npm_root), use)
            elif not inside(path, source_root) and not inside(path, build_root):
                debian_files.append((path, use))
    owners = debian_owners(sorted({path for path, _ in debian_files}))
    packages = [(owners[path], use) for path, use in debian_files]
    packages += [(package, LINKED) for package in args.package]
    sources = debian_sources(sorted({package for package, _ in packages}))
    for package, use in packages:
        source, version = sources[package]
        add(("Debian", source), f"{source} {version}", "Debian",
            f"/usr/share/doc/{package}/copyright", package, use)
    return sorted(sections.values(), key=lambda s: (not s.is_library, s.key[1].lower()))


def count(n, one, many):
    return f"{n} {one if n == 1 else many}"


def document(sections):
    libraries = sum(1 for s in sections if s.is_library)
    assets = len(sections) - libraries
    lines = [
        "# Third-Party Licences",
        "",
        f"This program is built with {count(libraries, 'library', 'libraries')} and "
        f"{count(assets, 'asset set', 'asset sets')}. Their licence notices follow, each as "
        "its package ships it.",
    ]
    for s in sections:
        try:
            with open(s.licence_path, encoding="utf-8", errors="replace") as f:
                text = clean(f.read())
        except OSError as e:
            fail(f"cannot read {s.licence_path}: {e}")
        kind = "Debian package" if s.origin == "Debian" else "npm package"
        if len(s.packages) > 1:
            kind += "s"
        uses = ", ".join(u for u in (LINKED, COMPILED, EMBEDDED) if u in s.uses)
        fence = fence_for(text)
        where = s.licence_path if s.origin == "Debian" else os.path.basename(s.licence_path)
        # The Docs search indexes only the headings and the "Used by:" lines of this
        # document, so the packages and their use are named there and nowhere else.
        lines += ["", f"## {s.title}", "",
                  f"Used by: Tollix ({uses}), from the {kind} {', '.join(sorted(s.packages))}.",
                  "", f"The notice, from {where}:", "", fence, *text, fence]
    return "\r\n".join(lines) + "\r\n"


# The File Manager's own terms, the same three lines as its About box.
FILE_MANAGER = "Vessmer File Manager"
FILE_MANAGER_TERMS = (
    "Vessmer File Manager is the file manager of Tollix, the workbench for Commodore 64, "
    "MEGA65 and Amiga programs.",
    "Its own licence is stated in the README that comes with Tollix.",
    "Each library, font and icon set it is built with keeps its own.",
)


def read_licence(section):
    try:
        with open(section.licence_path, encoding="utf-8", errors="replace") as f:
            return clean(f.read())
    except OSError as e:
        fail(f"cannot read {section.licence_path}: {e}")


def licence_name(section, text):
    """The licence's short name: npm's field, else the first "License:" of a Debian
    copyright file in the machine-readable format, else a plain word."""
    if section.licence_name:
        return section.licence_name
    for line in text:
        if line.startswith("License:"):
            name = line[len("License:"):].strip()
            if name:
                return name
    return "Licence"


def package_name(section):
    return section.title.rsplit(" ", 1)[0] if " " in section.title else section.title


def grouped_document(sections):
    libraries = [s for s in sections if s.is_library]
    assets = [s for s in sections if not s.is_library]
    lines = [
        "# Third-Party Licences",
        "",
        f"{FILE_MANAGER} is built with "
        f"{count(len(libraries), 'open-source library', 'open-source libraries')} and "
        f"{count(len(assets), 'asset set', 'asset sets')}. Their licence notices follow.",
        "",
        f"{FILE_MANAGER}'s own terms:",
        "",
        *[f"- {line}" for line in FILE_MANAGER_TERMS],
        "",
        f"This page is generated when {FILE_MANAGER} is built from the list of what it is "
        "built with; nothing on it is typed by hand.",
    ]
    if assets:
        lines += ["", "## Font and icons"]
        for s in assets:
            text = read_licence(s)
            name = package_name(s)
            role = "the app font" if "font" in name.lower() else "the icon set"
            version = s.title[len(name):].strip()
            fence = fence_for(text)
            lines += ["", f"### {name} — {role}", "",
                      f"Version {version}, embedded in the program." if version
                      else "Embedded in the program.", "", fence, *text, fence]
    if libraries:
        lines += ["", "## Libraries"]
        groups = {}  # licence text -> packages, in the order first met
        for s in libraries:
            text = read_licence(s)
            groups.setdefault(tuple(text), []).append((package_name(s), licence_name(s, text)))
        for text, members in groups.items():
            names = [name for name, _ in members]
            heading = f"{members[0][1]} — {', '.join(names[:3])}"
            if len(names) > 3:
                heading += f" and {len(names) - 3} more"
            fence = fence_for(text)
            lines += ["", f"### {heading}", "", fence, *text, fence]
    return "\r\n".join(lines) + "\r\n"


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser(fromfile_prefix_chars="@")
    p.add_argument("--out", required=True)
    p.add_argument("--source-root", required=True)
    p.add_argument("--npm-root", required=True)
    p.add_argument("--grouped-out")
    for flag in ("--linked", "--compiled", "--embedded", "--package"):
        p.add_argument(flag, action="append", default=[])
    args = p.parse_args()
    sections = collect(args)
    write(args.out, document(sections))
    if args.grouped_out:
        write(args.grouped_out, grouped_document(sections))


if __name__ == "__main__":
    main()
