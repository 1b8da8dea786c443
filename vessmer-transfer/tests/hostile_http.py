#!/usr/bin/env python3
"""A loopback HTTP server that misbehaves on purpose, one way per request path.

    hostile_http.py 4|6

Listens on 127.0.0.1 or ::1 on a port the system chooses, prints the port on a line of its
own, and answers each connection after reading its request, as the request's path asks.
"""
import socket
import socketserver
import struct
import sys
import time

STEP = 0.1  # seconds between the bytes of a slow answer


def head(lines):
    return "".join(line + "\r\n" for line in lines).encode() + b"\r\n"


def exact_head(total):
    status = b"HTTP/1.1 200 OK\r\n"
    filler = total - len(status) - len(b"X: \r\n") - len(b"\r\n")
    return status + b"X: " + b"a" * filler + b"\r\n\r\n"


FIXED = {
    "/ok": head(["HTTP/1.1 200 OK", "Content-Length: 5"]) + b"hello",
    "/status-204": b"HTTP/1.0 204 No Content\r\n\r\n",
    "/empty-first-line": b"\r\nHTTP/1.1 200 OK\r\n\r\n",
    "/icy": b"ICY 200 OK\r\n\r\n",
    "/no-code": b"HTTP/1.1 OK\r\n\r\n",
    "/code-70000": b"HTTP/1.1 70000 X\r\n\r\n",
    "/plus-code": b"HTTP/1.1 +201 Created\r\n\r\n",
    "/never-terminated": b"HTTP/1.1 200 OK\r\nX: y\r\n",
    "/bare-lf": b"HTTP/1.1 200 OK\nContent-Length: 2\n\nab",
    "/lone-cr-end": b"HTTP/1.1 200 OK\nX: y\n\r",
    "/head-16384": exact_head(16384),
    "/head-16385": exact_head(16385),
    "/non-utf8-header": b"HTTP/1.1 200 OK\r\nX: \xff\xfe\r\n\r\n",
    "/non-utf8-status": b"HTTP/1.1 200 \xff\r\n\r\n",
    "/truncated": head(["HTTP/1.1 200 OK", "Content-Length: 10"]) + b"abcd",
    "/length-below": head(["HTTP/1.1 200 OK", "Content-Length: 3"]) + b"abcdef",
    "/two-lengths": head(["HTTP/1.1 200 OK", "Content-Length: 5", " content-LENGTH : 3"]) + b"abcdef",
    "/length-then-junk": head(["HTTP/1.1 200 OK", " content-LENGTH : 5", "Content-Length: abc"])
    + b"abcdefgh",
    "/length-negative": head(["HTTP/1.1 200 OK", "Content-Length: -5"]) + b"abcdefgh",
    "/length-23-digits": head(["HTTP/1.1 200 OK", "Content-Length: 12345678901234567890123"]),
    "/chunked": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]) + b"5\r\nhello\r\n0\r\n\r\n",
    "/chunked-pieces": head(["HTTP/1.1 200 OK", "transfer-encoding :  Chunked"])
    + b"3;name=value\r\nhel\r\n02\nlo\n0\r\nX-Trailer: t\r\n\r\n",
    "/chunked-bad-size": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]) + b"-5\r\nhello\r\n",
    "/chunked-overlong": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]) + b"2\r\nhello\r\n",
    "/chunked-cut": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]) + b"5\r\nhel",
    "/chunked-no-end": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]) + b"5\r\nhello\r\n",
    "/chunked-4194305": head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"])
    + b"400000\r\n" + b"c" * 4194304 + b"\r\n1\r\n",
    "/chunked-and-length": head(
        ["HTTP/1.1 200 OK", "Content-Length: 5", "Transfer-Encoding: chunked"]
    )
    + b"5\r\nhello\r\n0\r\n\r\n",
    "/gzip": head(["HTTP/1.1 200 OK", "Transfer-Encoding: gzip"]) + b"\x1f\x8b",
    "/body-4194304": head(["HTTP/1.1 200 OK", "Content-Length: 4194304"]) + b"b" * 4194304,
    "/body-4194305": head(["HTTP/1.1 200 OK", "Content-Length: 4194305"]),
    "/unbounded": head(["HTTP/1.1 200 OK"]) + b"u" * (5 << 20),
    "/until-close-4194304": head(["HTTP/1.1 200 OK"]) + b"u" * 4194304,
}


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, data
        data += chunk
    head_bytes, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head_bytes.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    path = head_bytes.split(b"\r\n")[0].split(b" ")[1].decode()
    return path, head_bytes + b"\r\n\r\n" + rest


def trickle(conn, data):
    for i in range(len(data)):
        conn.sendall(data[i : i + 1])
        time.sleep(STEP)


def wait_for_close(conn):
    while conn.recv(65536):
        pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        try:
            path, raw = read_request(conn)
            if path is None:
                return
            if path in FIXED:
                conn.sendall(FIXED[path])
            elif path == "/echo":
                conn.sendall(head(["HTTP/1.1 200 OK", "Content-Length: %d" % len(raw)]) + raw)
            elif path == "/silence":
                wait_for_close(conn)
            elif path == "/close":
                pass
            elif path == "/endless-line":
                conn.sendall(b"HTTP/1.1 200 OK\r\nX: ")
                while True:
                    conn.sendall(b"a" * 65536)
            elif path == "/reset-mid-body":
                conn.sendall(head(["HTTP/1.1 200 OK", "Content-Length: 1000"]) + b"r" * 100)
                time.sleep(0.3)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                conn.close()  # before the server's own shutdown, which would send a FIN
            elif path == "/endless-chunks":
                conn.sendall(head(["HTTP/1.1 200 OK", "Transfer-Encoding: chunked"]))
                while True:
                    conn.sendall(b"1\r\na\r\n" * 4096)
            elif path == "/endless-spaces":
                conn.sendall(head(["HTTP/1.1 200 OK"]) + b'{"errors":[]}')
                while True:
                    conn.sendall(b" " * 65536)
            elif path == "/slow-status":
                trickle(conn, b"HTTP/1.1 200 OK\r\n\r\n")
            elif path == "/slow-head":
                conn.sendall(b"HTTP/1.1 200 OK\r\n")
                trickle(conn, b"X-Slow: " + b"s" * 40 + b"\r\n\r\n")
            elif path == "/slow-body":
                conn.sendall(head(["HTTP/1.1 200 OK", "Content-Length: 40"]))
                trickle(conn, b"x" * 40)
            else:
                conn.sendall(head(["HTTP/1.1 404 Not Found", "Content-Length: 0"]))
        except OSError:
            pass  # the client gave up first, as it should


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    family = sys.argv[1]
    Server.address_family = socket.AF_INET6 if family == "6" else socket.AF_INET
    server = Server(("::1" if family == "6" else "127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
