#!/usr/bin/env python3
"""A loopback stand-in for a C64 Ultimate's REST interface.

    ultimate_standin.py [--control-text] [--corrupt-once|--corrupt-always] [--drop-poweroff]
                        4|6 PASSWORD LOG CONTROL [HOLD_MS]

Listens on 127.0.0.1 or ::1 on a port the system chooses and prints the port. PASSWORD (empty:
none) is what X-Password must hold, else the answer is 403. Every request is appended to LOG
as one JSON line: method, path, headers (the X-Password value replaced by "matches" or
"differs", so no password lands in a log), body length and SHA-256, one line each:
    POST /v1/runners:run_prg | Connection: close, … | 4 bytes 8c0b8d46ecc9
When the file CONTROL exists, the next request is answered with the status on its first line
and the bytes after that line as the body, and the file is removed. With HOLD_MS each request is
held that long before it is answered; the most requests ever in progress at once is kept in
LOG.peak, so a test can tell whether a client's requests overlapped.
When CONTROL.later exists, its first line is a count of requests to let pass first; the request
after them is answered with the status and body that follow, as CONTROL's are, and the file is
removed: a reply aimed at the second request of an action.
With --control-text the device's own texts hold control characters: every request that
changes the machine is refused with one error holding an escape sequence and a line feed
(escaped, as JSON writes it) before a second sentence, and /v1/info answers fields holding
raw CR, LF, ESC and NUL bytes.
The machine's 64 KiB sit behind readmem and writemem. With --corrupt-once the first read that
covers $0400 answers $20 there whatever was written (a screen that was cleared behind the
write); with --corrupt-always every such read does. With --drop-poweroff a PUT of
/v1/machine:poweroff is logged and the connection closed without an answer, as a machine that
switched off at once.
"""
import time
import hashlib
import os
import socketserver
import socket
import sys
import threading

from http.server import BaseHTTPRequestHandler, HTTPServer

SWITCHES = {"--control-text", "--corrupt-once", "--corrupt-always", "--drop-poweroff"}
CONTROL_TEXT = "--control-text" in sys.argv
CORRUPT = ("once" if "--corrupt-once" in sys.argv else
           "always" if "--corrupt-always" in sys.argv else None)
DROP_POWEROFF = "--drop-poweroff" in sys.argv
ARGS = [a for a in sys.argv if a not in SWITCHES]
PASSWORD, LOG, CONTROL = ARGS[2], ARGS[3], ARGS[4]
HOLD = int(ARGS[5]) / 1000.0 if len(ARGS) > 5 else 0.0
LATER = CONTROL + ".later"
ACTIVE = [0, 0]  # in progress, most at once
MEMORY = bytearray(65536)
CORRUPTED = [0]  # reads corrupted so far
LOCK = threading.Lock()
OK = b'{"errors":[]}'
INFO = (b'{"product":"Ultimate 64","firmware_version":"3.11","fpga_version":"11F",'
        b'"core_version":"1.45","hostname":"u64-bench","unique_id":"8D927F","errors":[]}')
if CONTROL_TEXT:
    OK = b'{"errors":["\x1b[2Kdrive busy\\nprogram started"]}'
    INFO = (b'{"product":"Ultimate\r\n64","firmware_version":"3.11\x1b[0m\x00",'
            b'"fpga_version":"11F\r","hostname":"u64\nbench","errors":[]}')


def later_reply():
    """Counts this request against CONTROL.later; its reply once the count has run out."""
    with open(LATER, "rb") as f:
        passing, _, rest = f.read().partition(b"\n")
    if int(passing) > 0:
        with open(LATER + ".tmp", "wb") as f:
            f.write(b"%d\n" % (int(passing) - 1) + rest)
        os.replace(LATER + ".tmp", LATER)
        return None
    os.remove(LATER)
    status, _, reply = rest.partition(b"\n")
    return (int(status), reply)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="application/json"):
        # The request stops counting as in progress before its answer goes out: a client may
        # send its next request as soon as it has the answer.
        self.stop_counting()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def stop_counting(self):
        with LOCK:
            if self.counted:
                self.counted = False
                ACTIVE[0] -= 1

    def handle_any(self):
        with LOCK:
            ACTIVE[0] += 1
            self.counted = True
            if ACTIVE[0] > ACTIVE[1]:
                ACTIVE[1] = ACTIVE[0]
                with open(LOG + ".peak", "w") as peak:
                    peak.write("%d\n" % ACTIVE[1])
        try:
            if HOLD:
                time.sleep(HOLD)
            self.handle_counted()
        finally:
            self.stop_counting()

    def handle_counted(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        password = self.headers.get("X-Password")
        headers = []
        for name, value in self.headers.items():
            if name.lower() == "x-password":
                value = "matches" if value == PASSWORD else "differs"
            headers.append([name, value])
        with LOCK:
            with open(LOG, "a") as log:
                shown = ", ".join("%s: %s" % (n, v) for n, v in headers if n != "Host")
                log.write("%s %s | %s | %d bytes %s\n" % (self.command, self.path, shown, len(body),
                                                         hashlib.sha256(body).hexdigest()[:12]))
            override = None
            if os.path.exists(CONTROL):
                with open(CONTROL, "rb") as f:
                    status, _, reply = f.read().partition(b"\n")
                override = (int(status), reply)
                os.remove(CONTROL)
            if override is None and os.path.exists(LATER):
                override = later_reply()
        if override is not None:
            return self.answer(override[0], override[1])
        if PASSWORD and password != PASSWORD:
            return self.answer(403, b'{"errors":["forbidden"]}')
        self.route(body)

    def route(self, body):
        method, path = self.command, self.path
        if method == "GET" and path == "/v1/version":
            return self.answer(200, b'{"version":"0.1","errors":[]}')
        if method == "GET" and path == "/v1/info":
            return self.answer(200, INFO)
        if method == "POST" and path in ("/v1/runners:run_prg", "/v1/runners:run_crt",
                                         "/v1/runners:sidplay"):
            return self.answer(200, OK)
        if method == "POST" and path.startswith("/v1/drives/a:mount?type="):
            if path.rsplit("=", 1)[1] in ("d64", "d71", "d81"):
                return self.answer(200, OK)
            return self.answer(400, b'{"errors":["unknown image type"]}')
        if method == "PUT" and path == "/v1/machine:poweroff" and DROP_POWEROFF:
            self.stop_counting()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return None
        if method == "PUT" and path.startswith("/v1/machine:"):
            return self.answer(200, OK)
        if method == "GET" and path.startswith("/v1/machine:readmem?"):
            query = dict(p.split("=") for p in path.split("?", 1)[1].split("&"))
            address, count = int(query["address"], 16), int(query["length"])
            shown = bytearray(MEMORY[address:address + count])
            if (CORRUPT == "always" or (CORRUPT == "once" and CORRUPTED[0] == 0)) and \
                    address <= 0x0400 < address + count:
                CORRUPTED[0] += 1
                shown[0x0400 - address] = 0x20
            return self.answer(200, bytes(shown), "application/octet-stream")
        if method == "POST" and path.startswith("/v1/machine:writemem?address="):
            address = int(path.rsplit("=", 1)[1], 16)
            MEMORY[address:address + len(body)] = body
            return self.answer(200, OK)
        self.answer(404, b"<html><body>Not Found</body></html>", "text/html")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True


def main():
    family = ARGS[1]
    Server.address_family = socket.AF_INET6 if family == "6" else socket.AF_INET
    server = Server(("::1" if family == "6" else "127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
