#!/usr/bin/env python3
"""Stands in for the MEGA65's etherload tool, which Debian does not have.

    fake_etherload.py MODE LOG [etherload arguments...]

Appends its arguments to LOG as one line, separated by spaces, then behaves as MODE says:
    armed     the machine answers: a reset (-4 or -5) is confirmed, a program (-r FILE) sent
    c64-only  the machine answers, but stays in C64 mode whatever it is asked
    absent    no machine on the network
    silent    a machine was found but does not answer
    hang      never finishes
    flood     prints 1 MiB on each stream, then confirms
Like the real tool it writes its lines on standard error behind a time stamp and a level, and
exits with 255 when it finds no machine or gets no answer.
"""
import sys
import time

MODE, LOG = sys.argv[1], sys.argv[2]
ARGS = sys.argv[3:]


def say(level, text):
    stamp = time.strftime("%Y-%m-%dT%H:%M:%S")
    sys.stderr.write("%s %s  %s\n" % (stamp, level, text))


with open(LOG, "a") as log:
    log.write(" ".join(ARGS) + "\n")

if MODE == "absent":
    say("INFO", "Looking for a MEGA65 on the network")
    say("ERRO", "Unable to discover MEGA65")
    sys.exit(255)
if MODE == "silent":
    say("INFO", "Found MEGA65")
    say("ERRO", "No response from MEGA65")
    sys.exit(255)
if MODE == "hang":
    time.sleep(600)
if MODE == "flood":
    sys.stdout.write("o" * (1 << 20))
    sys.stderr.write("e" * (1 << 20) + "\n")
if "-r" in ARGS:
    say("INFO", "Sent %s" % ARGS[ARGS.index("-r") + 1])
elif "-4" in ARGS or MODE == "c64-only":
    say("INFO", "Reset to C64 mode")
elif "-5" in ARGS:
    say("INFO", "Reset to MEGA65 mode")
sys.exit(0)
