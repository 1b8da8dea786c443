#!/usr/bin/env python3
"""Writes helper pipe streams, good and broken, one per line:
side <TAB> name <TAB> bytes in hex <TAB> what successive reads must give, joined by '|'
('record' for a decoded message, 'end' for the end of the stream, or the failure's text).
The bytes are built here from the wire rules alone, apart from the decoder under test."""

import struct

END = "Hit the end of buffer, expected more data"
VARINT = "A variable-length integer did not end within the bytes its width allows"
REFUSED = "A value was refused while decoding"
UNDECODABLE = "the message could not be decoded: "
PART_WAY = "the message ended part-way"


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def path(text):
    units = text.encode("utf-16-le")
    out = varint(len(units) // 2)
    for i in range(0, len(units), 2):
        out += varint(units[i] | units[i + 1] << 8)
    return out


def frame(body):
    return struct.pack("<I", len(body)) + body


def words(id_=7, generation=0, first=1, second=2):
    return varint(id_) + varint(generation) + varint(first) + varint(second)


def request(kind, rest):
    return words() + varint(kind) + rest


def answer_head(kind, subject):
    return words() + bytes([kind]) + subject


def string(raw):
    return varint(len(raw)) + raw


def fs_error(operation, kind, message=b"x", tag=b"\x00"):
    return varint(operation) + b"\x01" + path("/a") + varint(kind) + tag + string(message)


good_read = frame(request(1, path("/a")))
subject_a = b"\x00" + path("/a")
metadata = b"\x00" + varint(5) + b"\x01" + varint(0) + varint(0)  # File, size 5, modified 0.0

cases = [
    ("request", "clean end after a frame", good_read, ["record", "end"]),
    ("request", "two frames back to back", good_read + good_read, ["record", "record", "end"]),
    ("request", "ends inside the length word", good_read + b"\x02\x00", ["record", PART_WAY]),
    ("request", "ends inside the body", good_read[:8], [PART_WAY]),
    ("request", "ends right after the length word", struct.pack("<I", 3), [PART_WAY]),
    ("request", "length over the limit", struct.pack("<I", 0x20000001),
     ["the message claims to be 536870913 bytes"]),
    ("request", "largest length word", struct.pack("<I", 0xFFFFFFFF),
     ["the message claims to be 4294967295 bytes"]),
    ("request", "empty body", frame(b""), [UNDECODABLE + END]),
    ("request", "extra bytes after the record", frame(request(1, path("/a")) + b"\xff\xff"),
     ["record", "end"]),
    ("request", "kind index 6", frame(request(6, path("/a"))), [UNDECODABLE + REFUSED]),
    ("request", "compare step 4", frame(request(5, varint(4))), [UNDECODABLE + REFUSED]),
    ("request", "id of ten bytes ending in 2", frame(b"\xff" * 9 + b"\x02" + b"\x00" * 8),
     [UNDECODABLE + VARINT]),
    ("request", "id of eleven bytes", frame(b"\x80" * 10 + b"\x00" + b"\x00" * 8),
     [UNDECODABLE + VARINT]),
    ("request", "id of ten bytes ending in 1", frame(b"\xff" * 9 + b"\x01" + b"\x00\x00\x00\x01\x00"),
     ["record", "end"]),
    ("request", "unit with a third byte of 4",
     frame(request(1, varint(1) + b"\xff\xff\x04")), [UNDECODABLE + VARINT]),
    ("request", "kind index of six bytes", frame(words() + b"\x81\x80\x80\x80\x80\x00"),
     [UNDECODABLE + VARINT]),
    ("request", "path claims 5 units but has 3", frame(request(1, varint(5) + b"\x61\x62\x63")),
     [UNDECODABLE + END]),
    ("request", "zero written long", frame(b"\x80\x00" + request(1, path("/a"))[1:]),
     ["record", "end"]),
    ("request", "discover tag with bad utf-8",
     frame(request(5, varint(0) + varint(1) + path("/a") + b"\x01" + string(b"\xc3\x28"))),
     [UNDECODABLE + "Tried to parse invalid utf-8"]),
    ("request", "discover tag option byte 2",
     frame(request(5, varint(0) + varint(1) + path("/a") + b"\x02")),
     [UNDECODABLE + "Found an Option discriminant that wasn't 0 or 1"]),
    ("answer", "repo root with no root", frame(answer_head(4, subject_a) + b"\x00" + varint(4) + b"\x00"),
     ["record", "end"]),
    ("answer", "subject index 2", frame(answer_head(4, b"\x02") + b"\x00" + varint(4) + b"\x00"),
     [UNDECODABLE + REFUSED]),
    ("answer", "subject path missing", frame(answer_head(4, b"\x00")), [UNDECODABLE + END]),
    ("answer", "outcome index 2", frame(answer_head(4, subject_a) + b"\x02"), [UNDECODABLE + REFUSED]),
    ("answer", "repo root option byte 2", frame(answer_head(4, subject_a) + b"\x00" + varint(4) + b"\x02"),
     [UNDECODABLE + "Found an Option discriminant that wasn't 0 or 1"]),
    ("answer", "read-only byte 2",
     frame(answer_head(2, subject_a) + b"\x00" + varint(2) + metadata + b"\x02" + b"\x00"),
     [UNDECODABLE + "Found a bool that wasn't 0 or 1"]),
    ("answer", "error message with bad utf-8",
     frame(answer_head(1, subject_a) + b"\x01\x00" + fs_error(1, 0, b"\xc3\x28")),
     [UNDECODABLE + "Tried to parse invalid utf-8"]),
    ("answer", "error kind 21", frame(answer_head(1, subject_a) + b"\x01\x00" + fs_error(1, 21)),
     [UNDECODABLE + REFUSED]),
    ("answer", "error operation 6", frame(answer_head(1, subject_a) + b"\x01\x00" + fs_error(6, 0)),
     [UNDECODABLE + REFUSED]),
    ("answer", "failure index 2", frame(answer_head(1, subject_a) + b"\x01\x02"), [UNDECODABLE + REFUSED]),
    ("answer", "comparison error 15", frame(answer_head(5, b"\x01") + b"\x01\x01" + varint(15)),
     [UNDECODABLE + REFUSED]),
    ("answer", "content longer than the body",
     frame(answer_head(1, subject_a) + b"\x00" + varint(1) + path("/a") + metadata + b"\x00" +
           varint(100) + b"abc"), [UNDECODABLE + END]),
    ("answer", "raw content is not utf-8 checked",
     frame(answer_head(1, subject_a) + b"\x00" + varint(1) + path("/a") + metadata + b"\x00" +
           string(b"\xc3\x28\xff")), ["record", "end"]),
    ("answer", "not-representable bytes are raw",
     frame(answer_head(5, b"\x01") + b"\x01\x01" + varint(3) + string(b"ls") + string(b"\xff\xfe")),
     ["record", "end"]),
    ("answer", "entry kind 4", frame(answer_head(0, subject_a) + b"\x00" + varint(0) + varint(1) +
                                     path("/a/b") + path("b") + varint(4)), [UNDECODABLE + REFUSED]),
    ("answer", "link target 4", frame(answer_head(0, subject_a) + b"\x00" + varint(0) + varint(1) +
                                      path("/a/b") + path("b") + varint(2) + varint(4)),
     [UNDECODABLE + REFUSED]),
]

for side, name, data, expected in cases:
    print("\t".join([side, name, data.hex(), "|".join(expected)]))
