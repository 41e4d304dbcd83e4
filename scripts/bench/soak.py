#!/usr/bin/env python3
"""Real-time soak of orna-configurator against orna-switch-sim, run by hand.

Starts the simulated switch with faults (by default about 1 % of replies
each dropped, corrupted and cut short) on a pseudo-terminal that keeps the
pace of a 9600-baud line, starts the configurator on the offscreen platform
connected to it with its frame trace on standard error, and lets it poll for
the chosen time. Then prints the polls sent against those expected (one
every 500 ms from the first), the longest gap between polls, how the replies
were judged, the configurator's resident memory at the start and the end,
and its CPU use.

    scripts/bench/soak.py [build-dir] [--seconds 600] [--model 16]
                  [--faults "--drop-every 100 --corrupt-every 101 ..."]

Exit code 1 when fewer polls went out than expected, or a gap between two
polls was more than one tick longer than the poll period.
"""
import argparse
import math
import os
import re
import shlex
import subprocess
import sys
import threading
import time

POLL_PERIOD = 0.500
TICK = 0.250
DEFAULT_FAULTS = "--drop-every 100 --corrupt-every 101 --truncate-every 103 --truncate-bytes 3"
TRACE = re.compile(r"^\s*(\d+) ms  (tx|rx)  [0-9A-F ]*\| (.*)$")
POLL = re.compile(r"^read (1001-10(12|16)|1129-1130) from unit")


def main():
    parser = argparse.ArgumentParser(description="Real-time soak of the configurator's polling.")
    parser.add_argument("build", nargs="?", default="build-rel")
    parser.add_argument("--seconds", type=float, default=600.0)
    parser.add_argument("--model", default="16")
    parser.add_argument("--faults", default=DEFAULT_FAULTS,
                        help="orna-switch-sim fault options (default: %(default)s)")
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")

    sim = subprocess.Popen([os.path.join(bindir, "orna-switch-sim"), "--model", args.model,
                            "--line-rate", "9600", "--turnaround-ms", "5", "--trace"]
                           + shlex.split(args.faults),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    device = sim.stdout.readline().strip().rsplit(" ", 1)[-1]
    sim_requests = [0]

    def read_sim_trace():
        for line in sim.stderr:
            if line.startswith("->"):
                sim_requests[0] += 1

    threading.Thread(target=read_sim_trace, daemon=True).start()

    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    app = subprocess.Popen([os.path.join(bindir, "orna-configurator"), "--port", "COM1=" + device,
                            "--connect", "--trace", "-"],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    polls = []  # [trace ms, wall time, how its reply was judged or None]
    lock = threading.Lock()

    def read_app_trace():
        pending = False
        for line in app.stderr:
            match = TRACE.match(line)
            if not match:
                continue
            ms, direction, reading = int(match.group(1)), match.group(2), match.group(3)
            with lock:
                if direction == "tx":
                    pending = bool(POLL.match(reading))
                    if pending:
                        polls.append([ms, time.monotonic(), None])
                elif pending and not reading.startswith("late or stray"):
                    polls[-1][2] = "answered" if reading.startswith("answer to") else reading.split(",")[0]
                    pending = False

    threading.Thread(target=read_app_trace, daemon=True).start()

    def proc(name):
        with open(f"/proc/{app.pid}/{name}") as f:
            return f.read()

    def rss_mb():
        line = next(l for l in proc("status").splitlines() if l.startswith("VmRSS"))
        return int(line.split()[1]) / 1024

    def cpu_seconds():
        fields = proc("stat").rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    try:
        deadline = time.monotonic() + 30
        while not polls:
            if time.monotonic() > deadline or app.poll() is not None:
                print("soak: the configurator never polled", file=sys.stderr)
                return 2
            time.sleep(0.05)
        with lock:
            first_wall = polls[0][1]
        rss_start, cpu_start = rss_mb(), cpu_seconds()
        while time.monotonic() < first_wall + args.seconds:
            if app.poll() is not None:
                print("soak: the configurator ended early", file=sys.stderr)
                return 2
            time.sleep(min(1.0, max(0.01, first_wall + args.seconds - time.monotonic())))
        wall_end = time.monotonic()
        rss_end, cpu_end = rss_mb(), cpu_seconds()
        with lock:
            sent = [list(p) for p in polls if p[1] <= wall_end]
    finally:
        app.terminate()
        app.wait(timeout=10)
        sim.terminate()
        sim.wait(timeout=10)

    elapsed = wall_end - first_wall
    # One poll in each 500 ms from the first on.
    expected = math.ceil(elapsed / POLL_PERIOD - 1e-6)
    gaps = [b[0] - a[0] for a, b in zip(sent, sent[1:])]
    longest = max(gaps) if gaps else 0
    late = sum(1 for g in gaps if g > (POLL_PERIOD + TICK) * 1000)
    # Replies of the polls whose reply tick has passed.
    ticked = [p for p in sent if p[1] + TICK + 0.05 < wall_end]
    judged = {}
    for p in ticked:
        kind = p[2] or "nothing came"
        judged[kind] = judged.get(kind, 0) + 1
    answered = judged.get("answered", 0)
    print(f"polling for:              {elapsed:9.1f} s")
    print(f"polls sent / expected:    {len(sent):9d} / {expected} ({100 * len(sent) / expected:.2f} %)")
    print(f"gap between polls:        {min(gaps) if gaps else 0:6d} .. {longest} ms, {late} longer than {int((POLL_PERIOD + TICK) * 1000)} ms")
    missed = ", ".join(f"{n} {k}" for k, n in sorted(judged.items()) if k != "answered")
    print(f"poll replies:             {answered:9d} answered, {len(ticked) - answered} missed"
          + (f" ({missed})" if missed else ""))
    print(f"simulator requests seen:  {sim_requests[0]:9d} (with {args.faults})")
    print(f"resident memory:          {rss_start:9.1f} MB at the start, {rss_end:.1f} MB at the end")
    print(f"CPU:                      {100 * (cpu_end - cpu_start) / elapsed:9.2f} % of one core "
          f"({cpu_end - cpu_start:.1f} s user and system)")
    return 0 if len(sent) >= expected - 1 and late == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
