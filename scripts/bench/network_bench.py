#!/usr/bin/env python3
"""ornactl through ser2net (raw TCP and RFC 2217) against the wire time plus
the network's round trips, run by hand.

Starts orna-switch-sim with a line-rate emulation (--line-rate, default 9600)
on a pseudo-terminal, and the real ser2net (Debian package) on a loopback
port in front of it, once raw (tcp://) and once with Telnet COM-port control
(rfc2217://); each on its own simulated switch. Times `ornactl status`,
`backup` and `restore` as whole program runs, and the same on the
pseudo-terminal directly. The reference is the wire time (every byte at 10
bits plus one turnaround per request) plus one network round trip per
request and one for the connection, the round trip measured on the same run
as the median time of a TCP connect to ser2net's port.

    scripts/bench/network_bench.py [build-dir] [--runs 20] [--line-rate 9600] [--turnaround-ms 5]

A release build gives the figures that matter: cmake -B build-rel -DCMAKE_BUILD_TYPE=Release.
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ornactl_bench import IDENT, PORT_STATUS, TRUNK_STATUS, read, start_simulator, timed, wire_ms, write  # noqa: E402
from ser2net_line import start_ser2net  # noqa: E402


def round_trip_ms(port, samples=50):
    """Median time of a TCP connect (SYN and SYN-ACK: one round trip)."""
    times = []
    for _ in range(samples):
        start = time.perf_counter()
        # A connection to ser2net's port also opens the device; a plain
        # listener on the same interface measures the network alone.
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-rel")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--line-rate", type=int, default=9600)
    parser.add_argument("--turnaround-ms", type=int, default=5)
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")
    ornactl = os.path.join(bindir, "ornactl")
    line = ["--line-rate", str(args.line_rate), "--turnaround-ms", str(args.turnaround_ms)]
    work = tempfile.mkdtemp(prefix="orna-network-bench-")
    running = []
    try:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        rtt = round_trip_ms(listener.getsockname()[1])
        listener.close()
        lines = {}
        sim, device = start_simulator(bindir, line)
        running.append(sim)
        lines["pty (local)"] = (device, 0)
        for name, rfc2217 in (("ser2net raw", False), ("ser2net rfc2217", True)):
            sim, device = start_simulator(bindir, line)
            server, port = start_ser2net(device, rfc2217, work)
            running += [sim, server]
            lines[name] = (("rfc2217" if rfc2217 else "tcp") + f"://127.0.0.1:{port}", 1 if rfc2217 else 0)

        saved = os.path.join(work, "switch.onc")
        subprocess.run([ornactl, "-p", lines["pty (local)"][0], "backup", saved], check=True,
                       stdout=subprocess.DEVNULL)
        identify = [read(IDENT, 4)]
        settings_reads = [read(1, 16), read(132, 4), read(150, 2)]
        commands = {
            "status": (["status"], identify + [read(PORT_STATUS, 16), read(TRUNK_STATUS, 2)]),
            "backup": (["backup", os.path.join(work, "copy.onc")], identify + settings_reads),
            "restore": (["restore", saved], identify + [write(1, 16), write(132, 4), write(150, 2)] + settings_reads),
        }
        print(f"orna-switch-sim --line-rate {args.line_rate} --turnaround-ms {args.turnaround_ms}; "
              f"{args.runs} runs each; milliseconds; loopback round trip {rtt:.3f} ms")
        print(f"{'command':<8} {'line':<16} {'requests':>8} {'wire+rtt':>9} {'min/median':>16} {'x (wire+rtt)':>14}")
        for command, (words, transactions) in commands.items():
            wire = wire_ms(transactions, args.line_rate, args.turnaround_ms, 1)
            for name, (address, negotiation) in lines.items():
                trips = 0 if name.startswith("pty") else len(transactions) + 1 + negotiation
                reference = wire + trips * rtt
                if os.path.exists(os.path.join(work, "copy.onc")):
                    os.remove(os.path.join(work, "copy.onc"))
                best, middle = timed([[ornactl, "-p", address] + words], args.runs)
                print(f"{command:<8} {name:<16} {len(transactions):>8} {reference:>9.1f} "
                      f"{best:>7.1f} / {middle:>6.1f} {best / reference:>6.2f} / {middle / reference:>5.2f}")
    finally:
        for process in running:
            process.terminate()
        for process in running:
            process.wait(timeout=5)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
