#!/usr/bin/env python3
"""A loopback stand-in for an Apollo Vampire's file server, ApolloExplorerSrv.

    apollo_standin.py ADDRESS ROOT LOG CONTROL GREETING BUSY

Listens on ADDRESS (one of 127.0.0.0/8) at the server's fixed port 30302 and prints the port
and the address. When another test run holds ADDRESS already, a free 127.X.Y.Z with the same
last byte is taken instead (and printed), so that runs side by side never meet.
Each folder in ROOT is a volume; names travel as ISO-8859-1 and, as on the Amiga, ignore the
case of ASCII letters. A connection on the fixed port is handed over to a second port on the
same address, as GREETING says:
    normal       NEW_CLIENT_PORT naming a fresh listener
    long-port    the same with a 4-byte payload, the port in the first two
    short-port   a 1-byte payload
    closed-port  a port nothing listens on
    silent       nothing at all
Every frame received on a session is appended to LOG as one line ("type field=value ...").
When the file CONTROL exists as a request arrives, the request is answered with the file's
lines instead and the file is removed; each line is one of
    send HEX           these bytes
    trickle MS HEX     these bytes, one every MS milliseconds
    pause MS           nothing for MS milliseconds
    failures N LENGTH  N reports of a drawer delete that failed (in use, not final), each about
                       a path of its own, LENGTH bytes long
    close              close the connection
    silent             answer nothing more on this connection
A file whose name ends in ".locked", and every file while the file BUSY exists, cannot be
deleted (status 1, in use); uploading onto an existing file is refused with ACK status 2, onto
a drawer with 3.
"""
import errno
import os
import random
import socket
import struct
import sys
import threading
import time

ADDRESS, ROOT, LOG, CONTROL, GREETING, BUSY = sys.argv[1:7]
PORT = 30302
MAGIC = b"\xaa\xbb\xcc\xdd"
CHUNK = 32768
LOCK = threading.Lock()
# Only the newest session takes a scripted answer, so one a client has left cannot take the
# script meant for the next.
NEWEST = [0]


def frame(kind, payload=b""):
    return MAGIC + struct.pack(">II", kind, 12 + len(payload)) + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def read_frame(conn):
    head = read_exact(conn, 12)
    if head is None or head[:4] != MAGIC:
        return None, None
    kind, total = struct.unpack(">II", head[4:])
    payload = read_exact(conn, total - 12)
    if payload is None:
        return None, None
    return kind, payload


def text(field):
    return field.split(b"\0", 1)[0].decode("latin-1")


ASCII_FOLD = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def host_path(amiga):
    """The host path of an Amiga path: a name that differs from an entry's in the case of its
    ASCII letters names that entry; a name nothing answers to stays as written."""
    volume, _, inside = amiga.partition(":")
    path = ROOT
    for name in [volume] + [p for p in inside.split("/") if p]:
        if not os.path.exists(os.path.join(path, name)) and os.path.isdir(path):
            folded = name.translate(ASCII_FOLD)
            name = next((n for n in sorted(os.listdir(path)) if n.translate(ASCII_FOLD) == folded),
                        name)
        path = os.path.join(path, name)
    return path


def log(line):
    with LOCK:
        with open(LOG, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def controlled(conn, number):
    """Answers from CONTROL when it exists: None when absent, else whether to go on."""
    with LOCK:
        if number != NEWEST[0] or not os.path.exists(CONTROL):
            return None
        with open(CONTROL) as f:
            lines = f.read().splitlines()
        os.remove(CONTROL)
    for line in lines:
        word, _, rest = line.partition(" ")
        if word == "send":
            conn.sendall(bytes.fromhex(rest))
        elif word == "trickle":
            ms, data = rest.split(" ", 1)
            for b in bytes.fromhex(data):
                conn.sendall(bytes([b]))
                time.sleep(int(ms) / 1000)
        elif word == "pause":
            time.sleep(int(rest) / 1000)
        elif word == "failures":
            count, length = (int(n) for n in rest.split())
            for i in range(count):
                name = "Work:d/%08d" % i
                conn.sendall(report(False, False, 1, name + "x" * (length - len(name))))
        elif word == "close":
            return False
        elif word == "silent":
            while conn.recv(65536):
                pass
            return False
    return True


def dir_record(kind, size, name):
    body = struct.pack(">iI", kind, size) + name.encode("latin-1") + b"\0"
    return struct.pack(">I", 4 + len(body)) + body


def dir_list(path):
    folder = host_path(path)
    if not os.path.isdir(folder):
        return frame(7)
    records = [dir_record(2, 0, os.path.basename(folder))]
    for name in sorted(os.listdir(folder)):
        full = os.path.join(folder, name)
        if os.path.isdir(full):
            records.append(dir_record(2, 0, name))
        else:
            records.append(dir_record(-3, os.path.getsize(full), name))
    return frame(21, struct.pack(">I", len(records)) + b"".join(records))


def volume_list():
    names = sorted(n for n in os.listdir(ROOT) if os.path.isdir(os.path.join(ROOT, n)))
    records = []
    for name in names:
        body = b"\0" * 36 + name.encode("latin-1") + b"\0"
        records.append(struct.pack(">I", 4 + len(body)) + body)
    return frame(26, struct.pack(">I", len(records)) + b"".join(records))


def report(success, final, status, path):
    return frame(30, bytes([1 if success else 0, 1 if final else 0, 0, 0]) +
                 struct.pack(">H", status) + b"\0" + path.encode("latin-1") + b"\0")


def in_use(name):
    return name.endswith(".locked") or os.path.exists(BUSY)


def delete(conn, kind, path):
    target = host_path(path)
    if kind != 2:
        if not os.path.isfile(target):
            return conn.sendall(report(False, True, 2, ""))
        if in_use(target):
            return conn.sendall(report(False, True, 1, path))
        os.remove(target)
        return conn.sendall(report(True, True, 0, path))
    if not os.path.isdir(target):
        return conn.sendall(report(False, True, 2, path))
    failed = False
    for top, drawers, files in os.walk(target, topdown=False):
        inside = path + top[len(target):]
        for name in sorted(files):
            amiga = inside + "/" + name
            if in_use(name):
                failed = True
                conn.sendall(report(False, False, 1, amiga))
            else:
                os.remove(os.path.join(top, name))
                conn.sendall(report(True, False, 0, amiga))
        if top != target:
            try:
                os.rmdir(top)
                conn.sendall(report(True, False, 0, inside))
            except OSError:
                conn.sendall(report(False, False, 0, inside))
    if not failed:
        os.rmdir(target)
    conn.sendall(report(True, True, 0, ""))


def send_file(conn, path):
    target = host_path(path)
    if not os.path.isfile(target):
        return conn.sendall(frame(5, b"\0"))
    conn.sendall(frame(5, b"\1"))
    with open(target, "rb") as f:
        data = f.read()
    count = (len(data) + CHUNK - 1) // CHUNK
    conn.sendall(frame(16, struct.pack(">II", len(data), count)))
    for i in range(count):
        part = data[i * CHUNK:(i + 1) * CHUNK]
        conn.sendall(frame(17, struct.pack(">II", i, len(part)) + part))


def receive_file(conn, path):
    target = host_path(path)
    if os.path.isfile(target):
        return conn.sendall(frame(5, b"\2"))
    if os.path.isdir(target):
        return conn.sendall(frame(5, b"\3"))
    conn.sendall(frame(5, b"\1"))
    kind, payload = read_frame(conn)
    if kind != 16:
        return
    size, count = struct.unpack(">II", payload[:8])
    log("16 size=%d chunks=%d path=%s" % (size, count, text(payload[8:])))
    conn.sendall(frame(5, b"\1"))
    data = bytearray()
    for _ in range(count):
        kind, payload = read_frame(conn)
        if kind != 17:
            return
        index, length = struct.unpack(">II", payload[:8])
        log("17 index=%d length=%d" % (index, length))
        data += payload[8:8 + length]
        conn.sendall(frame(28, struct.pack(">I", index)))
    with open(target, "wb") as f:
        f.write(data)
    conn.sendall(frame(29, struct.pack(">II", 0, len(data))))


def make_drawer(conn, path):
    target = host_path(path)
    status = 2 if os.path.isfile(target) else 3 if os.path.isdir(target) else 1
    if status == 1:
        try:
            os.mkdir(target)
        except OSError:
            status = 0
    conn.sendall(frame(5, bytes([status])))


def serve(conn, number):
    with conn:
        while True:
            kind, payload = read_frame(conn)
            if kind is None:
                return
            if kind in (19, 22, 23):
                log("%d path=%s" % (kind, text(payload)))
            elif kind == 20:
                log("20 length=%d path=%s" % (struct.unpack(">I", payload[:4])[0], text(payload[4:])))
            elif kind == 24:
                log("24 type=%d path=%s" % (struct.unpack(">i", payload[:4])[0], text(payload[4:])))
            else:
                log("%d bytes=%d" % (kind, len(payload)))
            # The frames of an upload after its request are never answered from a script.
            answer = None if kind in (16, 17) else controlled(conn, number)
            if answer is False:
                return
            if answer:
                continue
            if kind == 3:
                conn.sendall(frame(2, b"\1\2\3"))
            elif kind == 25:
                conn.sendall(volume_list())
            elif kind == 20:
                conn.sendall(dir_list(text(payload[4:])))
            elif kind == 19:
                make_drawer(conn, text(payload))
            elif kind == 22:
                send_file(conn, text(payload))
            elif kind == 23:
                receive_file(conn, text(payload))
            elif kind == 24:
                delete(conn, struct.unpack(">i", payload[:4])[0], text(payload[4:]))


def greet(conn):
    with conn:
        if GREETING == "silent":
            time.sleep(60)
            return
        if GREETING == "short-port":
            conn.sendall(frame(1, b"\x75"))
            return
        listener = socket.socket()
        listener.bind((ADDRESS, 0))
        port = listener.getsockname()[1]
        if GREETING == "closed-port":
            listener.close()
            conn.sendall(frame(1, struct.pack(">H", port)))
            return
        listener.listen(1)
        # Numbered before the client hears the port: a client connects its sessions one after
        # another, so the order of the greetings is theirs, where the order in which these
        # threads get to run after an accept need not be.
        with LOCK:
            NEWEST[0] += 1
            number = NEWEST[0]
        extra = b"\xff\xff" if GREETING == "long-port" else b""
        conn.sendall(frame(1, struct.pack(">H", port) + extra))
        session, _ = listener.accept()
        listener.close()
    session.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    serve(session, number)


def quietly(conn):
    # A client that gives up mid-answer is what the hostile cases are about.
    try:
        greet(conn)
    except OSError:
        pass


def listen():
    """The listener on ADDRESS, or on a free loopback address with the same last byte."""
    global ADDRESS
    last = ADDRESS.rsplit(".", 1)[1]
    chooser = random.Random(os.getpid())
    for _ in range(64):
        server = socket.socket()
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind((ADDRESS, PORT))
        except OSError as error:
            server.close()
            if error.errno != errno.EADDRINUSE:
                raise
            ADDRESS = f"127.{chooser.randint(1, 254)}.{chooser.randint(1, 254)}.{last}"
            continue
        server.listen(8)
        return server
    raise SystemExit(f"no free loopback address for port {PORT}")


def main():
    server = listen()
    print(PORT, ADDRESS, flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=quietly, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
