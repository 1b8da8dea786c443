#!/usr/bin/env python3
"""Reference SipHash-c-d, written from the algorithm's description, to check line_hash.

It checks itself first against the published SipHash-2-4 vector and, for 1-3 with zero
keys, against CPython's own str/bytes hash (siphash13) with hash randomisation off.

  siphash_reference.py vectors        prints "hex-input hash" for the fixed inputs
  siphash_reference.py random S N     prints N random inputs made from seed S
"""
import os
import random
import sys

MASK = (1 << 64) - 1


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def sipround(v):
    v[0] = (v[0] + v[1]) & MASK; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32)
    v[2] = (v[2] + v[3]) & MASK; v[3] = rotl(v[3], 16); v[3] ^= v[2]
    v[0] = (v[0] + v[3]) & MASK; v[3] = rotl(v[3], 21); v[3] ^= v[0]
    v[2] = (v[2] + v[1]) & MASK; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32)


def siphash(c, d, k0, k1, data):
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D,
         k0 ^ 0x6C7967656E657261, k1 ^ 0x7465646279746573]
    whole = len(data) - len(data) % 8
    words = [int.from_bytes(data[i:i + 8], "little") for i in range(0, whole, 8)]
    words.append(int.from_bytes(data[whole:], "little") | ((len(data) & 0xFF) << 56))
    for m in words:
        v[3] ^= m
        for _ in range(c):
            sipround(v)
        v[0] ^= m
    v[2] ^= 0xFF
    for _ in range(d):
        sipround(v)
    return v[0] ^ v[1] ^ v[2] ^ v[3]


def line_hash(data):
    return siphash(1, 3, 0, 0, data)


def self_check():
    key = bytes(range(16))
    got = siphash(2, 4, int.from_bytes(key[:8], "little"), int.from_bytes(key[8:], "little"),
                  bytes(range(15)))
    if got != 0xA129CA6149BE45E5:
        sys.exit("reference SipHash-2-4 vector mismatch: %x" % got)
    if sys.hash_info.algorithm == "siphash13" and os.environ.get("PYTHONHASHSEED") == "0":
        for sample in [b"a", b"abc", b"12345678", b"123456789", bytes(range(256)), b"\xff\xfe"]:
            mine = line_hash(sample)
            # CPython maps the value to a signed integer and turns -1 into -2.
            signed = mine - (1 << 64) if mine >= 1 << 63 else mine
            if signed == -1:
                continue
            if hash(sample) != signed:
                sys.exit("CPython siphash13 disagrees on %r" % sample)


VECTORS = [b"", b"a", b"abc", b"hello world", b"1234567", b"12345678", b"123456789",
           bytes(range(15)), bytes(range(16)), bytes(range(256)), b"\xff\xfe\x00\x80",
           "caf\u00e9 \u2192 \U0001F600".encode("utf-8"), b"\tindented line  ", b"\r"]


def main():
    if os.environ.get("PYTHONHASHSEED") != "0":
        os.environ["PYTHONHASHSEED"] = "0"
        os.execv(sys.executable, [sys.executable] + sys.argv)
    self_check()
    if sys.argv[1:2] == ["vectors"]:
        inputs = VECTORS
    elif sys.argv[1:2] == ["random"] and len(sys.argv) == 4:
        rng = random.Random(int(sys.argv[2]))
        inputs = [bytes(rng.randrange(256) for _ in range(rng.randrange(0, 70)))
                  for _ in range(int(sys.argv[3]))]
    else:
        sys.exit(__doc__)
    for data in inputs:
        print("%s %016x" % (data.hex() or "-", line_hash(data)))


if __name__ == "__main__":
    main()
