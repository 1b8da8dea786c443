#!/usr/bin/env python3
"""A loopback stand-in for a C64 Ultimate's FTP server, over pyftpdlib.

    ultimate_ftp_standin.py ROOT LOG CONTROL [BANNER]

Serves the folder ROOT to anonymous users on 127.0.0.1, on a port the system chooses (or the
one ULTIMATE_STANDIN_PORT names, for a test in a network namespace of its own that stands in
for the device's port 21), which it prints first. It answers as the device does where pyftpdlib
differs: MLST of a missing path is 501, MLST of a folder joined with "*" names an entry that
listings hide (a name starting with ".") or answers 501 when there is none, MLSD leaves those
entries out, and times are local.
Passive replies carry the address 192.168.1.64, which a client must not use. The greeting is
"220 BANNER" ("220 Ultimate stand-in FTP: ready" without one).

Every command is appended to LOG as "SESSION VERB ARGUMENT" (PASS shown as PASS).

CONTROL is a file of lines "VERB MODE [ARGUMENT]"; the next command of that verb consumes the
first such line and is answered by its mode:
    reply TEXT       TEXT as the whole reply line, and nothing done (RNTO reply 450 Busy.)
    lie TEXT         the command done, and TEXT as its final reply line
    garbage          a line that is no reply
    long             a reply line of 9,000 bytes
    trickle SECONDS  a multi-line reply spread evenly over SECONDS, one byte at a time
    endless [END]    a multi-line reply that never ends, sent as fast as it is taken: lines of
                     text, or with END crlf or lf, empty lines of that line end
    silent           no answer at all
    close            the control connection closed without an answer
    close-after      (RNTO) the rename done, then the connection closed without an answer
    half             (RETR) half the file sent, then the data connection broken off (426)
    more [BYTES]     (RETR) the file, then BYTES more (without end when no BYTES are given)
    short BYTES      (RETR) the file's first BYTES only, then a normal end (226)
    stall            (RETR) the file's first half, then nothing more on an open connection
    endless          (MLSD) listing lines without end
    rows COUNT       (MLSD) COUNT listing lines of files f0, f1, ... instead of the folder's
    unsized          (MLSD) the folder's entries listed without their size facts
    drop-empty       (STOR) a file that arrived empty is not kept
    vanish           (STOR) the transfer started, then the whole session closed
    pace BYTES       (STOR) this and later uploads of the session read at BYTES a second
"""
import io
import logging
import os
import sys
import threading
import time
import warnings

try:
    import pyftpdlib  # noqa: F401
except ImportError:
    # Debian's package serves the system's interpreter; another python3 may come first in PATH.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer

ROOT, LOG, CONTROL = sys.argv[1], sys.argv[2], sys.argv[3]
BANNER = sys.argv[4] if len(sys.argv) > 4 else "Ultimate stand-in FTP: ready"
LOCK = threading.Lock()
SESSIONS = [0]


def take_control(verb):
    with LOCK:
        try:
            with open(CONTROL) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return None
        for i, line in enumerate(lines):
            parts = line.split(" ", 2)
            if parts[0] == verb:
                del lines[i]
                with open(CONTROL, "w") as f:
                    f.write("".join(l + "\n" for l in lines))
                return parts[1], (parts[2] if len(parts) > 2 else "")
    return None


class HalfFile(io.RawIOBase):
    """Half of a file, then a failure, so that the data connection is broken off."""

    def __init__(self, real):
        self.real = real
        self.name = real.name
        self.left = os.fstat(real.fileno()).st_size // 2

    def fileno(self):
        raise io.UnsupportedOperation("no sendfile")

    def read(self, n=-1):
        if self.left <= 0:
            raise RuntimeError("broken off")
        data = self.real.read(min(n, self.left))
        self.left -= len(data)
        return data

    def close(self):
        self.real.close()
        super().close()


class ShapedFile(io.RawIOBase):
    """A file sent as a RETR mode shapes it: cut short, followed by more bytes, or stalled."""

    def __init__(self, real, mode, argument):
        self.real = real
        self.name = real.name
        size = os.fstat(real.fileno()).st_size
        self.left = {"short": int(argument or 0), "stall": size // 2}.get(mode, size)
        self.extra = int(argument) if mode == "more" and argument else None
        self.mode = mode

    def fileno(self):
        raise io.UnsupportedOperation("no sendfile")

    def read(self, n=-1):
        n = 65536 if n is None or n < 0 else n
        if self.left > 0:
            data = self.real.read(min(n, self.left))
            self.left -= len(data)
            if data:
                return data
        if self.mode == "stall":
            # Held until the client gives up; the test's end stops the whole server.
            time.sleep(120)
            return b""
        if self.mode == "more":
            if self.extra is None:
                return b"x" * n
            data = b"x" * min(n, self.extra)
            self.extra -= len(data)
            return data
        return b""

    def close(self):
        self.real.close()
        super().close()


def listing_lines(mode, argument):
    """The lines of an MLSD mode, produced as they are sent."""
    count = int(argument) if mode == "rows" else None
    i = 0
    while count is None or i < count:
        yield ("type=file;size=1;modify=20240101000000; f%d\r\n" % i).encode()
        i += 1


class PacedDTPHandler(ThrottledDTPHandler):
    """Reads as fast as it can unless its session asked for a pace."""

    @property
    def read_limit(self):
        return getattr(self.cmd_channel, "pace", 0)


class UltimateHandler(FTPHandler):
    banner = BANNER
    dtp_handler = PacedDTPHandler
    use_gmt_times = False
    masquerade_address = "192.168.1.64"
    mode = None

    def on_connect(self):
        with LOCK:
            SESSIONS[0] += 1
            self.session = SESSIONS[0]

    def log_command(self, verb, arg):
        with LOCK, open(LOG, "a") as f:
            f.write("%d %s %s\n" % (self.session, verb, "" if verb == "PASS" else arg))

    def raw(self, text):
        self.socket.setblocking(True)
        self.socket.sendall(text.encode("utf-8", "surrogateescape"))
        self.socket.setblocking(False)

    def pre_process_command(self, line, cmd, arg):
        self.log_command(cmd, arg)
        control = take_control(cmd)
        self.mode = control
        if control is None:
            return super().pre_process_command(line, cmd, arg)
        mode, argument = control
        if mode == "reply":
            self.respond(argument)
        elif mode == "garbage":
            self.raw("this is no reply\r\n")
        elif mode == "long":
            self.raw("200 " + "x" * 9000 + "\r\n")
        elif mode == "trickle":
            text = "211-Status\r\n" + "".join(" line %d\r\n" % i for i in range(20)) + "211 End\r\n"
            pause = float(argument) / len(text)
            for c in text:
                try:
                    self.raw(c)
                except OSError:
                    return
                time.sleep(pause)
        elif mode == "endless":
            if cmd in ("MLSD", "RETR"):
                return super().pre_process_command(line, cmd, arg)
            fillers = {"crlf": "\r\n" * 700, "lf": "\n" * 1400}
            filler = fillers.get(argument, " more status\r\n" * 100)
            try:
                self.raw("211-Status\r\n")
                while True:
                    self.raw(filler)
            except OSError:
                return
        elif mode == "silent":
            pass
        elif mode == "close":
            self.close()
        elif mode == "pace":
            self.pace = int(argument)
            return super().pre_process_command(line, cmd, arg)
        elif mode == "vanish":
            super().pre_process_command(line, cmd, arg)
            self.ioloop.call_later(0.3, self.close)
        else:
            return super().pre_process_command(line, cmd, arg)

    def respond(self, resp, logfun=None):
        if self.mode and self.mode[0] == "lie" and not resp.startswith(("1", "3")):
            resp, self.mode = self.mode[1], None
        if logfun is None:
            return super().respond(resp)
        return super().respond(resp, logfun)

    def ftp_MLST(self, path):
        folder, name = os.path.split(path)
        if name == "*":
            hidden = sorted(n for n in os.listdir(folder) if n.startswith("."))
            if not hidden:
                self.respond("501 No hidden entry.")
                return
            self.push('250-Listing "%s":\r\n' % self.fs.fs2ftp(folder))
            self.push(" type=file;size=0; %s\r\n" % hidden[0])
            self.respond("250 End MLST.")
            return path
        if not os.path.lexists(path):
            self.respond("501 File not found.")
            return
        return super().ftp_MLST(path)

    def ftp_MLSD(self, path):
        real_listdir = self.fs.listdir
        real_format = self.fs.format_mlsx
        self.fs.listdir = lambda p: [n for n in real_listdir(p) if not n.startswith(".")]
        if self.mode and self.mode[0] in ("endless", "rows"):
            mode, argument = self.mode
            self.fs.format_mlsx = lambda *_args, **_kw: listing_lines(mode, argument)
        elif self.mode and self.mode[0] == "unsized":
            self.fs.format_mlsx = lambda basedir, listing, perms, facts, *rest: real_format(
                basedir, listing, perms, [f for f in facts if f != "size"], *rest)
        try:
            return super().ftp_MLSD(path)
        finally:
            self.fs.listdir = real_listdir
            self.fs.format_mlsx = real_format

    def ftp_RNTO(self, path):
        if self.mode and self.mode[0] == "close-after":
            os.rename(self._rnfr, path)
            self._rnfr = None
            self.close()
            return
        return super().ftp_RNTO(path)

    def ftp_RETR(self, file):
        if self.mode and self.mode[0] == "half":
            real_open = self.fs.open
            self.fs.open = lambda p, m: HalfFile(real_open(p, m))
            try:
                return super().ftp_RETR(file)
            finally:
                self.fs.open = real_open
        if self.mode and self.mode[0] in ("more", "short", "stall"):
            mode, argument = self.mode
            real_open = self.fs.open
            self.fs.open = lambda p, m: ShapedFile(real_open(p, m), mode, argument)
            try:
                return super().ftp_RETR(file)
            finally:
                self.fs.open = real_open
        return super().ftp_RETR(file)

    def on_file_received(self, file):
        if self.mode and self.mode[0] == "drop-empty" and os.path.getsize(file) == 0:
            os.remove(file)


def main():
    warnings.simplefilter("ignore")
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(ROOT, perm="elradfmwMT")
    UltimateHandler.authorizer = authorizer
    port = int(os.environ.get("ULTIMATE_STANDIN_PORT", "0"))
    server = ThreadedFTPServer(("127.0.0.1", port), UltimateHandler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
