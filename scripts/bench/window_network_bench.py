#!/usr/bin/env python3
"""The window program through ser2net with network delay, run by hand.

For each case: orna-switch-sim with a 9600-baud line emulation on a
pseudo-terminal, the real ser2net (Debian package) on a loopback port in
front of it (raw TCP or RFC 2217), and a delay proxy of our own between the
two that holds every byte D ms in each direction. orna-configurator runs on
the offscreen platform, connects at start (--connect) and polls for the
chosen time with its frame trace in a file.

From the trace (its times count from the program's start): the first
request (the identification), connect to live (the first poll answered), the gaps between polls (median, p95, max), how each poll's reply
was taken (answered; missed: the next request went out first; late: bytes
that came after their tick and were set aside; bad: any other reading), and
whether the window said "The switch is not responding". From the
simulator's --request-log: the requests it saw and answered.

    scripts/bench/window_network_bench.py [build-dir] [--seconds 20] [--line-rate 9600] [--turnaround-ms 5]

A poll's reply is read on the tick after it went out (250 ms), so a round
trip of two delays plus the line's own time above a tick needs --reply-wait:
the cases at 150 ms run without it and with 250 ms (one tick), those at
250 ms without it and with 500 ms. The line's own allowance comes from the
round trip the kernel sees, which ends at the proxy here as it would at an
SSH tunnel's local end: the delay behind it shows only in the replies.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from delay_proxy import DelayProxy  # noqa: E402
from ornactl_bench import start_simulator  # noqa: E402
from ser2net_line import start_ser2net  # noqa: E402

TRACE = re.compile(r"^\s*(\d+) ms  (tx!?|rx|--)  [0-9A-F ]*\| (.*)$")
POLL = re.compile(r"^read (1001-10(12|16)|1129-1130) from unit")
NOT_RESPONDING = 'window: "The switch is not responding"'

# (name, rfc2217, one-way delay ms, --reply-wait ms or None)
CASES = [
    ("raw, 0 ms", False, 0, None),
    ("raw, 30 ms", False, 30, None),
    ("raw, 150 ms", False, 150, None),
    ("raw, 150 ms", False, 150, 250),
    ("rfc2217, 0 ms", True, 0, None),
    ("rfc2217, 30 ms", True, 30, None),
    ("rfc2217, 150 ms", True, 150, 250),
    ("raw, 250 ms", False, 250, None),
    ("raw, 250 ms", False, 250, 500),
]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def read_trace(path):
    """The trace's rows as (ms, direction, reading)."""
    rows = []
    with open(path) as f:
        for line in f:
            match = TRACE.match(line)
            if match:
                rows.append((int(match.group(1)), match.group(2), match.group(3)))
    return rows


def judge_polls(rows):
    """Each poll's send time and how its reply was taken; the late bytes set aside;
    whether the window said the switch was not responding."""
    polls, late, not_responding = [], 0, 0
    pending = None
    for ms, direction, reading in rows:
        if direction.startswith("tx"):
            if pending is not None:
                polls.append((pending, "missed"))
            pending = ms if POLL.match(reading) else None
        elif direction == "rx":
            if reading.startswith("late or stray"):
                late += 1
            elif pending is not None:
                polls.append((pending, "answered" if reading.startswith("answer to") else "bad"))
                pending = None
        elif reading == NOT_RESPONDING:
            not_responding += 1
    return polls, late, not_responding


def first_answer_ms(rows):
    asked = False
    for ms, direction, reading in rows:
        if direction.startswith("tx"):
            asked = bool(POLL.match(reading))
        elif direction == "rx" and asked and reading.startswith("answer to"):
            return ms
    return None


def run_case(bindir, work, line, rfc2217, delay_ms, reply_wait, seconds):
    log = os.path.join(work, "requests.log")
    trace = os.path.join(work, "trace.txt")
    errors = os.path.join(work, "configurator.err")
    for path in (log, trace):
        if os.path.exists(path):
            os.remove(path)
    sim, device = start_simulator(bindir, line + ["--request-log", log])
    server, port = start_ser2net(device, rfc2217, work)
    proxy = DelayProxy("127.0.0.1", port, delay_ms)
    scheme = "rfc2217" if rfc2217 else "tcp"
    command = [os.path.join(bindir, "orna-configurator"), "-platform", "offscreen",
               "--port", f"COM1={scheme}://127.0.0.1:{proxy.port}", "--connect", "--trace", trace]
    if reply_wait is not None:
        command += ["--reply-wait", str(reply_wait)]
    # Its own settings folder: the run does not change the line a technician's window remembers.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=work)
    env.pop("DISPLAY", None)
    try:
        with open(errors, "w") as err:
            app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err)
            time.sleep(seconds)
            ended = app.poll()
            app.terminate()
            app.wait(timeout=15)
    finally:
        proxy.close()
        for process in (server, sim):
            process.terminate()
            process.wait(timeout=5)
    rows = read_trace(trace)
    polls, late, not_responding = judge_polls(rows)
    gaps = [b[0] - a[0] for a, b in zip(polls, polls[1:])]
    with open(log) as f:
        requests = [row for row in f if row.strip()]
    with open(errors) as f:
        shown = [row.strip() for row in f if row.strip()]
    return {
        "live": first_answer_ms(rows),
        "first_request": next((ms for ms, direction, _ in rows if direction.startswith("tx")), None),
        "polls": len(polls),
        "gaps": gaps,
        "answered": sum(1 for _, how in polls if how == "answered"),
        "missed": sum(1 for _, how in polls if how == "missed"),
        "bad": sum(1 for _, how in polls if how == "bad"),
        "late": late,
        "not_responding": not_responding,
        "requests": len(requests),
        "sim_answered": sum(1 for row in requests if "<- " in row),
        "ended": ended,
        "stderr": shown,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-rel")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--line-rate", type=int, default=9600)
    parser.add_argument("--turnaround-ms", type=int, default=5)
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")
    line = ["--line-rate", str(args.line_rate), "--turnaround-ms", str(args.turnaround_ms)]
    work = tempfile.mkdtemp(prefix="orna-window-network-bench-")
    os.chmod(work, 0o700)
    failed = False
    try:
        print(f"orna-switch-sim --line-rate {args.line_rate} --turnaround-ms {args.turnaround_ms}; "
              f"{args.seconds:.0f} s each; milliseconds; poll gaps from the program's trace")
        print(f"{'line, delay each way':<22} {'wait':>5} {'1st tx':>6} {'to live':>8} {'polls':>5} {'gap med/p95/max':>17} "
              f"{'answered':>8} {'missed':>6} {'late':>4} {'bad':>3} {'sim seen/answered':>17}  shown")
        for name, rfc2217, delay, wait in CASES:
            r = run_case(bindir, work, line, rfc2217, delay, wait, args.seconds)
            gaps = r["gaps"] or [0]
            shown = []
            if r["not_responding"]:
                shown.append(f"\"not responding\" x{r['not_responding']}")
            if r["ended"] is not None:
                shown.append(f"program ended ({r['ended']})")
            shown += r["stderr"][:3]
            live = f"{r['live']}" if r["live"] is not None else "never"
            print(f"{name:<22} {wait if wait is not None else '-':>5} {str(r['first_request']):>6} {live:>8} {r['polls']:>5} "
                  f"{statistics.median(gaps):>5.0f}/{percentile(gaps, 0.95):>4}/{max(gaps):>4}  "
                  f"{r['answered']:>8} {r['missed']:>6} {r['late']:>4} {r['bad']:>3} "
                  f"{r['requests']:>8}/{r['sim_answered']:<8}  {'; '.join(shown) or 'nothing wrong'}")
            failed |= bool(shown) or r["live"] is None
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
