#!/usr/bin/env python3
"""ornactl against the line's own time and against mbpoll, run by hand.

Starts orna-switch-sim with a line-rate emulation (--line-rate, default
9600 baud; --turnaround-ms, default 5) on a pseudo-terminal and times
`ornactl status`, `backup`, `restore` (with its read-back) and `set` of one
port on the switch (with its read-back), each as a whole program run, many
times. Two references:

- the wire time: every request and reply byte at 10 bits, the
  3.5-character silence before each request, plus one turnaround of the
  switch per request;
- mbpoll (Debian package mbpoll) doing the same requests, one invocation per
  block, polling once (-1), quiet (-q), against a second simulated switch
  without the trailing byte after the CRC, which a standard master does not
  expect (so its wire time is one byte shorter per reply).

    scripts/bench/ornactl_bench.py [build-dir] [--runs 30] [--model 16] [--line-rate 9600] [--turnaround-ms 5]
                           [--backup-dir DIR] [--scan-runs 3] [--only-scan]

Then `ornactl scan` of units 1-247 on a line of several simulated switches
(both models; the others silent), against its wire time: for each unit the
identification request and the 3.5-character silence before it, and for
each switch that answers its turnaround and reply. A silent unit adds no
wire time, so the figure shows what the wait for silence costs: once with
the default wait (the configurator's 250 ms reply tick) and once with
--timeout 20.

Prints minimum and median milliseconds per command, and each run's wait for
a quiet line before its first request (from ornactl's trace) with the
median run against the wire time once that wait is taken out. A release build gives
the figures that matter: cmake -B build-rel -DCMAKE_BUILD_TYPE=Release.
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

PORT_STATUS, TRUNK_STATUS, IDENT = 1001, 1129, 1131


def read(first, count):
    return ("read", first, count)


def write(first, count):
    return ("write", first, count)


def request_bytes(kind, count):
    # Unit, function, register, count, CRC; a write adds the byte count and the values.
    return 8 if kind == "read" else 9 + 2 * count


def reply_bytes(kind, count, trailing):
    # Unit, function, byte count, values, CRC; a write's echo is 8 bytes.
    return (5 + 2 * count if kind == "read" else 8) + trailing


# The silence a master keeps before each request: 3.5 characters.
SILENCE_CHARS = 3.5


def wire_ms(transactions, line_rate, turnaround_ms, trailing):
    """Every request and reply byte, the 3.5-character silence before each
    request, and one turnaround per request."""
    total = sum(SILENCE_CHARS + request_bytes(k, c) + reply_bytes(k, c, trailing) for k, _, c in transactions)
    return total * 10 * 1000 / line_rate + turnaround_ms * len(transactions)


QUIET_NOTE = re.compile(r"line (?:quiet|still busy) after (\d+) ms")


def quiet_waits(trace_path):
    """The quiet-line waits ornactl noted in its trace, in milliseconds."""
    try:
        with open(trace_path, errors="replace") as f:
            return [int(m.group(1)) for m in QUIET_NOTE.finditer(f.read())]
    except OSError:
        return []


def start_simulator(bindir, extra):
    folder = tempfile.mkdtemp(prefix="ornactl-bench-")
    path_file = os.path.join(folder, "path")
    sim = subprocess.Popen([os.path.join(bindir, "orna-switch-sim"), "--path-file", path_file] + extra,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(path_file):
            with open(path_file) as f:
                path = f.read().strip()
            if path:
                shutil.rmtree(folder, ignore_errors=True)
                return sim, path
        if sim.poll() is not None:
            break
        time.sleep(0.02)
    sim.kill()
    sys.exit("orna-switch-sim did not start")


def timed(command_lists, runs, waits=None):
    """Milliseconds for running the command lists one after another, `runs` times.

    `command_lists` may be a function of the run's number giving the lists, for
    a command that must differ from one run to the next. With a list `waits`,
    each ornactl run traces into a scratch file and the quiet-line waits it
    noted are appended to `waits`, one total per run."""
    times = []
    trace = os.path.join(tempfile.gettempdir(), f"ornactl-bench-trace-{os.getpid()}.log")
    for run in range(runs):
        lists = command_lists(run) if callable(command_lists) else command_lists
        if waits is not None:
            # The trace is the program's own, on top of the timing: the
            # writes of a few lines per run.
            lists = [c[:3] + ["--trace", trace] + c[3:] if os.path.basename(c[0]) == "ornactl" else c
                     for c in lists]
        start = time.perf_counter()
        for command in lists:
            result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
        times.append((time.perf_counter() - start) * 1000)
        if waits is not None:
            waits.append(sum(quiet_waits(trace)))
            try:
                os.remove(trace)
            except OSError:
                pass
    return min(times), statistics.median(times)


SCAN_UNITS = "1,5,100,200,247"
SCAN_MODELS = ["--unit-model", "5=12", "--unit-model", "200=12"]


def scan_wire_ms(units, answering, line_rate, turnaround_ms):
    silence_chars = 3.5
    request = (8 + silence_chars) * units
    replies = 14 * answering
    return (request + replies) * 10 * 1000 / line_rate + turnaround_ms * answering


def bench_scan(bindir, args):
    line = ["--line-rate", str(args.line_rate), "--turnaround-ms", str(args.turnaround_ms)]
    sim, device = start_simulator(bindir, line + ["--units", SCAN_UNITS] + SCAN_MODELS)
    ornactl = os.path.join(bindir, "ornactl")
    try:
        answering = len(SCAN_UNITS.split(","))
        wire = scan_wire_ms(247, answering, args.line_rate, args.turnaround_ms)
        print(f"scan of units 1-247, switches at {SCAN_UNITS} (ORNA12 at 5 and 200); {args.scan_runs} runs;"
              f" milliseconds; wire {wire:.1f}")
        print(f"{'wait for silence':<22} {'ornactl min/median':>19} {'x wire':>13} {'per silent unit':>16}")
        for name, extra in (("default (250 ms tick)", []), ("--timeout 20", ["--timeout", "20"])):
            best, middle = timed([[ornactl, "-p", device] + extra + ["scan"]], args.scan_runs)
            per_unit = (best - wire) / (247 - answering)
            print(f"{name:<22} {best:>9.1f} / {middle:>7.1f} {best / wire:>5.2f} / {middle / wire:>5.2f}"
                  f" {per_unit:>13.1f} ms")
    finally:
        sim.terminate()
        sim.wait(timeout=5)


def record_values(path):
    """The three blocks a restore writes, from a 74-byte configuration file."""
    data = open(path, "rb").read()
    word = lambda offset: data[offset] | data[offset + 1] << 8
    ports = [word(28 + 2 * i) for i in range(16)]
    relay = [word(68) & 7, word(70), word(60), word(62)]
    return ports, relay, [word(64), word(66)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-rel")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--model", default="16", choices=["16", "12"])
    parser.add_argument("--line-rate", type=int, default=9600)
    parser.add_argument("--turnaround-ms", type=int, default=5)
    parser.add_argument("--backup-dir", help="where backup writes (default: a new folder in the system's temp folder);"
                        " /dev/shm leaves out flushing the file to disk")
    parser.add_argument("--scan-runs", type=int, default=3, help="runs of the scan of 247 units (0: none)")
    parser.add_argument("--only-scan", action="store_true", help="only the scan")
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")
    if args.only_scan:
        bench_scan(bindir, args)
        return
    ornactl = os.path.join(bindir, "ornactl")
    ports = 16 if args.model == "16" else 12
    line = ["--model", args.model, "--line-rate", str(args.line_rate), "--turnaround-ms", str(args.turnaround_ms)]

    sim, device = start_simulator(bindir, line)
    mbpoll = shutil.which("mbpoll")
    plain_sim, plain_device = start_simulator(bindir, line + ["--no-trailing-byte"]) if mbpoll else (None, None)
    work = tempfile.mkdtemp(prefix="ornactl-bench-files-")
    try:
        saved = os.path.join(work, "switch.onc")
        subprocess.run([ornactl, "-p", device, "backup", saved], check=True, stdout=subprocess.DEVNULL)
        port_values, relay_values, qos_values = record_values(saved)

        identify = [read(IDENT, 4)]
        settings_reads = [read(1, 16), read(132, 4), read(150, 2)]
        commands = {
            "status": (["status"], identify + [read(PORT_STATUS, ports), read(TRUNK_STATUS, 2)]),
            "backup": (["backup", os.path.join(args.backup_dir or work, f"ornactl-bench-{os.getpid()}.onc")],
                       identify + settings_reads),
            "restore": (["restore", saved], identify + [write(1, 16), write(132, 4), write(150, 2)] + settings_reads),
            # One port's speed, alternating so that every run changes it: the
            # settings read, the Port Parameters frame of every port word and
            # its read-back.
            "set": (lambda run: ["set", "switch", "port3.speed=" + ("10-full" if run % 2 == 0 else "100-full")],
                    identify + settings_reads + [write(1, ports), read(1, ports)]),
        }
        values = {1: port_values, 132: relay_values, 150: qos_values}

        def mbpoll_command(kind, first, count):
            base = [mbpoll, "-m", "rtu", "-b", str(args.line_rate), "-P", "none", "-a", "1", "-q", "-1",
                    "-r", str(first)]
            if kind == "read":
                return base + ["-c", str(count), plain_device]
            return base + [plain_device] + [str(v) for v in values[first][:count]]

        def mbpoll_commands(transactions):
            # The same requests one after another; the values written are the
            # saved ones, the time on the line the same.
            return [mbpoll_command(*t) for t in transactions]

        print(f"orna-switch-sim --model {args.model} --line-rate {args.line_rate} --turnaround-ms {args.turnaround_ms};"
              f" {args.runs} runs each; milliseconds")
        header = f"{'command':<8} {'requests':>8} {'wire':>7} {'ornactl min/median':>19} {'x wire':>13}"
        if mbpoll:
            header += f" {'mbpoll wire':>11} {'mbpoll min/median':>18} {'x wire':>13}"
        print(header)
        quiet_rows = []
        for name, (ornactl_args, transactions) in commands.items():
            wire = wire_ms(transactions, args.line_rate, args.turnaround_ms, 1)
            waits = []
            if callable(ornactl_args):
                best, middle = timed(lambda run, a=ornactl_args: [[ornactl, "-p", device] + a(run)], args.runs,
                                     waits)
            else:
                best, middle = timed([[ornactl, "-p", device] + ornactl_args], args.runs, waits)
            row = (f"{name:<8} {len(transactions):>8} {wire:>7.1f} {best:>9.1f} / {middle:>7.1f}"
                   f" {best / wire:>5.2f} / {middle / wire:>5.2f}")
            quiet_rows.append((name, waits, middle, wire))
            if mbpoll:
                plain_wire = wire_ms(transactions, args.line_rate, args.turnaround_ms, 0)
                mb_best, mb_middle = timed(mbpoll_commands(transactions), args.runs)
                row += (f" {plain_wire:>11.1f} {mb_best:>8.1f} / {mb_middle:>7.1f}"
                        f" {mb_best / plain_wire:>5.2f} / {mb_middle / plain_wire:>5.2f}")
            print(row)
        # Each run's wait for a quiet line before its first request, and what
        # the run costs against the wire time once that wait is taken out.
        print()
        print("quiet-line wait of each run, ms (ornactl's own note in its trace)")
        for name, waits, middle, wire in quiet_rows:
            listed = " ".join(str(w) for w in waits)
            if waits:
                rest = middle - statistics.median(waits)
                print(f"{name:<8} median {statistics.median(waits):>5.1f}; median run without it {rest:>7.1f}"
                      f" = {rest / wire:>5.2f} x wire; runs: {listed}")
            else:
                print(f"{name:<8} no quiet-line note in the trace")
        if not mbpoll:
            print("mbpoll is not installed (apt-get install mbpoll): no comparison")
        if args.scan_runs > 0:
            print()
            bench_scan(bindir, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if args.backup_dir:
            try:
                os.remove(os.path.join(args.backup_dir, f"ornactl-bench-{os.getpid()}.onc"))
            except OSError:
                pass
        for process in (sim, plain_sim):
            if process is not None:
                process.terminate()
                process.wait(timeout=5)


if __name__ == "__main__":
    main()
