#!/usr/bin/env python3
"""Benchmarks of orna-configurator against orna-switch-sim, run by hand.

Prints: start to main window shown, Connect to first live port status,
CPU used while polling for 60 s, and peak resident memory.

The simulator's request trace gives the times: the configurator connects
right after its window opens (--connect), sends the identification read
one 250 ms tick after Connect, and shows a port status on the reply tick
250 ms after its read went out.

    scripts/bench/measure.py [build-dir] [--seconds 60] [--model 16]
"""
import argparse
import os
import subprocess
import sys
import threading
import time

TICK = 0.250


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-run")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--model", default="16")
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")

    sim = subprocess.Popen([os.path.join(bindir, "orna-switch-sim"), "--model", args.model, "--trace"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = sim.stdout.readline()
    device = line.strip().rsplit(" ", 1)[-1]
    requests = []  # (time, hex)

    def read_trace():
        for trace in sim.stderr:
            if trace.startswith("->"):
                requests.append((time.monotonic(), trace[2:].strip()))

    threading.Thread(target=read_trace, daemon=True).start()

    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    launched = time.monotonic()
    app = subprocess.Popen([os.path.join(bindir, "orna-configurator"), "--port", "COM1=" + device,
                            "--connect"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not any(r[1].startswith("01 03 03 E8") for r in requests):
            time.sleep(0.01)
        ident = next(t for t, r in requests if r.startswith("00 03 04 6A"))
        status = next(t for t, r in requests if r.startswith("01 03 03 E8"))
        window_shown = ident - TICK - launched
        first_status = (status + TICK) - (ident - TICK)

        ticks = os.sysconf("SC_CLK_TCK")
        def cpu_seconds():
            with open(f"/proc/{app.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / ticks
        cpu0, t0 = cpu_seconds(), time.monotonic()
        time.sleep(args.seconds)
        cpu1, t1 = cpu_seconds(), time.monotonic()
        with open(f"/proc/{app.pid}/status") as f:
            peak = next(l for l in f if l.startswith("VmHWM")).split()[1]
        polls = sum(1 for t, _ in requests if t0 <= t <= t1)

        print(f"start to main window shown:         {window_shown * 1000:7.0f} ms")
        print(f"Connect to first live port status:  {first_status * 1000:7.0f} ms")
        print(f"CPU while polling ({args.seconds:.0f} s):          {100 * (cpu1 - cpu0) / (t1 - t0):7.2f} % of one core")
        print(f"requests while polling:             {polls:7d}")
        print(f"peak resident memory:               {int(peak) / 1024:7.1f} MB")
    finally:
        app.terminate()
        app.wait(timeout=10)
        sim.terminate()
        sim.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
