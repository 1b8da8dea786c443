#!/usr/bin/env python3
"""The maker's download server on loopback, serving the tool manifest and its signature.

    manifest_server.py FOLDER LOG [STALL | endless | redirect=ADDRESS]

Listens on 127.0.0.1 on a port the system chooses and prints the port on a line of its own.
Each GET of /downloads/tollix/<name> appends the path to LOG (one line per request, so a test
counts them), waits STALL seconds when given, and answers with FOLDER/<name>, or 404 when that
file is missing. Any other path is 404 as well.

With "endless" every answer is a chunked body without end, sent until the client hangs up;
with "redirect=ADDRESS" every answer is a 302 to ADDRESS followed by the request's path.
"""
import http.server
import os
import sys
import threading
import time

FOLDER, LOG = sys.argv[1], sys.argv[2]
MODE = sys.argv[3] if len(sys.argv) > 3 else ""
STALL = float(MODE) if MODE and MODE[0].isdigit() else 0.0
PREFIX = "/downloads/tollix/"
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with log_lock, open(LOG, "a") as log:
            log.write(self.path + "\n")
        if STALL:
            time.sleep(STALL)
        if MODE == "endless":
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"%x\r\n" % 65536 + b"{" * 65536 + b"\r\n"
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        if MODE.startswith("redirect="):
            self.send_response(302)
            self.send_header("Location", MODE[len("redirect="):] + self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = self.path[len(PREFIX):] if self.path.startswith(PREFIX) else ""
        path = os.path.join(FOLDER, name)
        if not name or "/" in name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
