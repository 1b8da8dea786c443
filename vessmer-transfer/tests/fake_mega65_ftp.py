#!/usr/bin/python3
# A stand-in for mega65_ftp, installed by the tests as "mega65_ftp" in a folder of its own.
#
# The SD card is the folder "card" beside it. Every run records its argument vector in
# runs/<number> (arguments as bytes, each ended by a NUL). The file "behaviour" beside it, when
# present, changes a run, one instruction a line:
#   hang           sleep instead of working
#   linger         do the work, then sleep instead of ending
#   grandchild     start a child that holds the pipes, write both pids, then hang
#   flood <n>      write n bytes to standard output and n to standard error first
#   stdout <text>  print the line on standard output after the commands
#   stderr <text>  print the line on standard error after the commands
#   exit <code>    end with this exit code
#   lose           get reports the size of the card's file but writes nothing
#   when <text> <instruction>
#                  the instruction, only on a run one of whose commands contains the text
#                  (no spaces in it): "when rename hang" stops only the renaming run
# Commands: cd, dirent_raw, dir, get, put, mkdir, del (asking unless -y), rename, exit.
import os
import shutil
import sys
import time

HOME = os.path.dirname(os.path.realpath(__file__)).encode()
CARD = HOME + b"/card"
out = sys.stdout.buffer
err = sys.stderr.buffer


def say(line, stream=None):
    (stream or out).write(line + b"\n")
    (stream or out).flush()


def record(argv):
    runs = HOME + b"/runs"
    os.makedirs(runs, exist_ok=True)
    number = len(os.listdir(runs))
    with open(runs + b"/%03d" % number, "wb") as f:
        f.write(b"".join(a + b"\0" for a in argv))


def behaviour(commands):
    try:
        with open(HOME + b"/behaviour", "rb") as f:
            lines = f.read().split(b"\n")
    except FileNotFoundError:
        return []
    actions = []
    for line in lines:
        if line.startswith(b"when "):
            _, text, line = (line.split(b" ", 2) + [b"", b""])[:3]
            if not any(text in command for command in commands):
                continue
        if line:
            actions.append(tuple(line.split(b" ", 1)) + (b"",))
    return actions


def arguments(rest):
    """The double-quoted arguments of a command."""
    found = []
    rest = rest.strip(b" ")
    while rest:
        if not rest.startswith(b'"'):
            return None
        end = rest.find(b'"', 1)
        if end < 0:
            return None
        found.append(rest[1:end])
        rest = rest[end + 1:].lstrip(b" ")
    return found


def short_name(name):
    if name in (b".", b".."):
        return name
    base, dot, ext = name.rpartition(b".")
    if not dot:
        base, ext = name, b""
    plain = lambda s: all(c < 0x80 and (chr(c).isalnum() or c in b"_-") for c in s)
    if 0 < len(base) <= 8 and len(ext) <= 3 and plain(base) and plain(ext):
        return name.upper()
    kept = bytes(c for c in base if c < 0x80 and chr(c).isalnum()).upper()[:6] or b"FILE"
    kept = kept + b"~1"
    ext = bytes(c for c in ext if c < 0x80 and chr(c).isalnum()).upper()[:3]
    return kept + (b"." + ext if ext else b"")


def listing(cwd, raw):
    host = CARD + cwd
    names = sorted(os.listdir(host))
    if cwd != b"/":
        names = [b".", b".."] + names
    say(b"Directory of " + cwd)
    dirs = files = 0
    for name in names:
        st = os.stat(host + b"/" + name)
        is_dir = os.path.isdir(host + b"/" + name)
        dirs += is_dir
        files += not is_dir
        size = b"<DIR>" if is_dir else b"%d" % st.st_size
        when = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(st.st_mtime)).encode()
        short = short_name(name)
        long = name if name != short else b""
        say(b"%10s | %s | %-12s | %s" % (size, when, short, long))
        if raw:
            say(b"type: $%02x" % (2 if is_dir else 1))
    say(b"  %d Dir(s), %d File(s)" % (dirs, files))


def main():
    argv = [os.fsencode(a) for a in sys.argv[1:]]
    record(argv)
    commands = [argv[i + 1] for i in range(len(argv) - 1) if argv[i] == b"-c"]
    actions = behaviour(commands)
    for action in actions:
        if action[0] == b"flood":
            size = int(action[1])
            chunk = b"flooding line of the fake tool\n" * 2048
            while size > 0:
                piece = chunk[:size]
                out.write(piece)
                err.write(piece)
                size -= len(piece)
            out.flush()
            err.flush()
        elif action[0] == b"grandchild":
            if os.fork() == 0:
                with open(HOME + b"/grandchild.pid", "w") as f:
                    f.write(str(os.getpid()))
                time.sleep(300)
                os._exit(0)
            with open(HOME + b"/leader.pid", "w") as f:
                f.write(str(os.getpid()))
            time.sleep(300)
        elif action[0] == b"hang":
            time.sleep(300)

    yes = b"-y" in argv
    cwd = b"/"
    raw = False
    for command in commands:
        verb, _, rest = command.partition(b" ")
        args = [] if verb == b"dirent_raw" else arguments(rest)
        if args is None:
            say(b"ERROR: cannot read the command " + command)
            continue
        here = CARD + cwd.rstrip(b"/") + b"/"
        if verb == b"exit":
            break
        elif verb == b"cd" and len(args) == 1:
            target = os.path.normpath(args[0]).replace(b"//", b"/")
            if os.path.isdir(CARD + target):
                cwd = target
            else:
                say(b"ERROR: Could not open directory '" + args[0] + b"'!")
        elif verb == b"dirent_raw":
            raw = rest.strip() == b"1"
        elif verb == b"dir":
            listing(cwd, raw)
        elif verb == b"get" and len(args) == 2:
            if not os.path.isfile(here + args[0]):
                say(b"?  FILE NOT FOUND ERROR FOR '" + args[0] + b"'")
                continue
            size = os.path.getsize(here + args[0])
            if (b"lose",b"") not in actions:
                try:
                    shutil.copyfile(here + args[0], args[1])
                except OSError as e:
                    say(b"ERROR: cannot write " + args[1] + b": " + e.strerror.encode())
                    continue
            say(b"Downloaded %d bytes in 0.1 seconds" % size)
        elif verb == b"put" and len(args) == 2:
            if not os.path.isfile(args[0]):
                say(b"ERROR: File '" + args[0] + b"' does not exist.")
                continue
            shutil.copyfile(args[0], here + args[1])
            say(b"Uploaded %d bytes in 0.1 seconds" % os.path.getsize(args[0]))
        elif verb == b"mkdir" and len(args) == 1:
            if os.path.exists(here + args[0]):
                say(b"'" + args[0] + b"' already exists")
            else:
                os.mkdir(here + args[0])
        elif verb == b"del" and len(args) == 1:
            if not os.path.exists(here + args[0]):
                say(b"File " + args[0] + b" does not exist.")
                continue
            if not yes:
                say(b"Are you sure you want to delete " + args[0] + b" (y/n)?")
                if not sys.stdin.buffer.readline().lower().startswith(b"y"):
                    continue
            if os.path.isdir(here + args[0]):
                os.rmdir(here + args[0])
            else:
                os.remove(here + args[0])
        elif verb == b"rename" and len(args) == 2:
            if not os.path.exists(here + args[0]):
                say(b"File " + args[0] + b" does not exist.")
            elif os.path.exists(here + args[1]):
                say(b"'" + args[1] + b"' already exists")
            else:
                os.rename(here + args[0], here + args[1])
        else:
            say(b"ERROR: unknown command " + command)

    code = 0
    for action in actions:
        if action[0] == b"stdout":
            say(action[1])
        elif action[0] == b"stderr":
            say(action[1], err)
        elif action[0] == b"exit":
            code = int(action[1])
        elif action[0] == b"linger":
            time.sleep(300)
    sys.exit(code)


main()
