#!/usr/bin/env python3
"""Runs a command in a private network namespace beside MEGA65 announcers.

    unshare -rn python3 mega65_netns.py SCENARIO -- COMMAND...

Inside the namespace it brings lo up and makes a veth pair: mv0 is this computer's side
(fe80::1 and 10.9.0.1/24), mv1 the machines' side (fe80::2 and fe80::3). The link-local
addresses skip duplicate detection, so they work at once; an unheld neighbour on mv0 is
reported unreachable within a ping's three seconds. Then the scenario's senders start, the
command runs, its output is passed through and its status is this script's. Senders send to
ff02::1 port 4510 out of mv1 (never looped back), every 0.2 s unless said otherwise:
    quiet       nothing
    upper       "MEGA65" from fe80::2
    seven       "mega65\\n" from fe80::2
    long        "mega65, and then some" from fe80::2
    ipv4        "mega65" over IPv4 to 10.9.0.1 and 127.0.0.1, port 4510
    repeat      "mega65" from one socket of fe80::2, once a second
    two         "mega65" from fe80::3, and from fe80::2
    flood       other datagrams from fe80::2 as fast as it can for ten seconds, and "mega65"
                from fe80::3
    ports       "mega65" from fe80::2 out of a new socket, so a new source port, every
                0.005 s, and from one socket of fe80::3
    taken       nothing; port 4510 is held by this script first
    no-join     nothing; no socket of the namespace may join a multicast group (its option
                memory is set to none)
    no-table    nothing; the command itself leaves no descriptor for reading the interfaces
A scenario this kernel cannot set up ends the script with status 77, its reason on standard
error, before the command runs.
"""
import socket
import subprocess
import sys
import threading
import time

PORT = 4510
GROUP = "ff02::1"


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True)


def make_links():
    ip("link", "set", "lo", "up")
    ip("link", "add", "mv0", "type", "veth", "peer", "name", "mv1")
    ip("link", "set", "mv0", "up")
    ip("link", "set", "mv1", "up")
    ip("addr", "add", "fe80::1/64", "dev", "mv0", "nodad")
    ip("addr", "add", "fe80::2/64", "dev", "mv1", "nodad")
    ip("addr", "add", "fe80::3/64", "dev", "mv1", "nodad")
    ip("addr", "add", "10.9.0.1/24", "dev", "mv0")
    for name, value in (("mcast_solicit", "1"), ("retrans_time_ms", "100")):
        with open(f"/proc/sys/net/ipv4/neigh/mv0/{name}", "w") as setting:
            setting.write(value)


def machine_socket(source):
    index = socket.if_nametoindex("mv1")
    sender = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    sender.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_IF, index)
    sender.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_LOOP, 0)
    sender.bind((source, 0, 0, index))
    return sender, (GROUP, PORT, 0, index)


def announce(stop, source, payload, every=0.2, until=None):
    sender, group = machine_socket(source)
    while not stop.is_set() and (until is None or time.monotonic() < until):
        sender.sendto(payload, group)
        if every:
            stop.wait(every)


def announce_from_new_ports(stop, source, payload, every):
    while not stop.is_set():
        sender, group = machine_socket(source)
        sender.sendto(payload, group)
        sender.close()
        stop.wait(every)


def announce_ipv4(stop):
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    while not stop.is_set():
        for address in ("10.9.0.1", "127.0.0.1"):
            sender.sendto(b"mega65", (address, PORT))
        stop.wait(0.2)


def senders(scenario, stop):
    if scenario == "upper":
        return [lambda: announce(stop, "fe80::2", b"MEGA65")]
    if scenario == "seven":
        return [lambda: announce(stop, "fe80::2", b"mega65\n")]
    if scenario == "long":
        return [lambda: announce(stop, "fe80::2", b"mega65, and then some")]
    if scenario == "ipv4":
        return [lambda: announce_ipv4(stop)]
    if scenario == "repeat":
        return [lambda: announce(stop, "fe80::2", b"mega65", every=1.0)]
    if scenario == "two":
        return [lambda: announce(stop, "fe80::3", b"mega65"),
                lambda: announce(stop, "fe80::2", b"mega65")]
    if scenario == "flood":
        until = time.monotonic() + 10
        return [lambda: announce(stop, "fe80::2", b"noise", every=0, until=until),
                lambda: announce(stop, "fe80::3", b"mega65")]
    if scenario == "ports":
        return [lambda: announce_from_new_ports(stop, "fe80::2", b"mega65", every=0.005),
                lambda: announce(stop, "fe80::3", b"mega65")]
    if scenario in ("quiet", "taken", "no-join", "no-table"):
        return []
    raise SystemExit(f"unknown scenario {scenario}")


def main():
    scenario = sys.argv[1]
    command = sys.argv[sys.argv.index("--") + 1:]
    make_links()
    held = None
    if scenario == "taken":
        held = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
        held.bind(("::", PORT))
    if scenario == "no-join":
        # A group membership is kept in the socket's option memory; where the kernel keeps one
        # limit for the whole machine, a namespace cannot change it.
        try:
            with open("/proc/sys/net/core/optmem_max", "w") as limit:
                limit.write("0")
        except OSError as error:
            print(f"the option memory of a namespace cannot be set here: {error}", file=sys.stderr)
            sys.exit(77)
    stop = threading.Event()
    threads = [threading.Thread(target=body, daemon=True) for body in senders(scenario, stop)]
    for thread in threads:
        thread.start()
    status = subprocess.run(command).returncode
    stop.set()
    sys.exit(status)


if __name__ == "__main__":
    main()
