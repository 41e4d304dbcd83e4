#!/usr/bin/env python3
"""orna_exporter against the line's own time, and a fleet under a real Prometheus; run by hand.

1. One probe: orna-switch-sim with a line-rate emulation (--line-rate 9600,
   --turnaround-ms 5) and the exporter on it; GET /probe many times, each
   timed from the request to the end of the reply. The wire time of a steady
   probe (the identification is cached after the first) is every request and
   reply byte of its four reads at 10 bits, plus one turnaround per read:
   port status, trunk and relay status, port settings, port monitoring.

2. A fleet (--fleet-minutes, 0 for none): LINES simulated lines of UNITS
   switches each, one exporter, and a real Prometheus scraping every probe
   target at --interval seconds. Reports whether every probe answered
   within its scrape timeout (Prometheus's scrape_duration_seconds and
   up), the slowest probe, the exporter's CPU time and resident memory
   over the run, and a burst of every probe at once: its wall time against
   the slowest line's and against the sum of all probes' times (lines in
   parallel, units on a line in turn).

    scripts/bench/exporter_bench.py [build-dir] [--runs 30] [--fleet-minutes 3]
                                    [--lines 8] [--units 4] [--interval 5]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

LINE_RATE = 9600
TURNAROUND_MS = 5
# (first register, count) of a steady probe of an ORNA16.
STEADY_READS = [(1001, 16), (1129, 2), (1, 16), (132, 4)]


def wire_ms(reads):
    # A read: 8 request bytes; its reply: unit, function, count, values, CRC, trailing byte.
    total = sum(8 + 5 + 2 * count + 1 for _, count in reads)
    return total * 10 * 1000 / LINE_RATE + TURNAROUND_MS * len(reads)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_simulator(bindir, folder, name, extra):
    path_file = os.path.join(folder, name + ".path")
    sim = subprocess.Popen([os.path.join(bindir, "orna-switch-sim"), "--path-file", path_file,
                            "--line-rate", str(LINE_RATE), "--turnaround-ms", str(TURNAROUND_MS)] + extra,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(path_file) and open(path_file).read().strip():
            return sim, open(path_file).read().strip()
        time.sleep(0.02)
    sim.kill()
    sys.exit("orna-switch-sim did not start")


def start_exporter(bindir, folder, lines):
    config = os.path.join(folder, "orna_exporter.yml")
    with open(config, "w") as f:
        f.write("lines:\n")
        for name, path in lines:
            f.write(f"  {name}:\n    port: {path}\n")
    log = open(os.path.join(folder, "orna_exporter.log"), "w")
    exporter = subprocess.Popen([os.path.join(bindir, "orna_exporter"), "--config.file", config,
                                 "--web.listen-address", "127.0.0.1:0"],
                                stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        match = re.search(r" port=(\d+)", open(log.name).read())
        if match:
            return exporter, int(match.group(1))
        time.sleep(0.02)
    exporter.kill()
    sys.exit("orna_exporter did not start")


def probe(port, line, unit, timeout=10):
    start = time.perf_counter()
    request = urllib.request.Request(f"http://127.0.0.1:{port}/probe?target={line}&unit={unit}",
                                     headers={"X-Prometheus-Scrape-Timeout-Seconds": str(timeout)})
    body = urllib.request.urlopen(request, timeout=timeout + 5).read().decode()
    elapsed = (time.perf_counter() - start) * 1000
    up = re.search(r"^orna_up(?:\{[^}]*\})? (\S+)$", body, re.M)
    return elapsed, up is not None and float(up.group(1)) == 1


def process_usage(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    cpu = (int(fields[11]) + int(fields[12])) / ticks
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return cpu, rss


def bench_one_probe(bindir, runs):
    folder = tempfile.mkdtemp(prefix="exporter-bench-")
    sim, path = start_simulator(bindir, folder, "one", [])
    exporter, port = start_exporter(bindir, folder, [("line", path)])
    try:
        first, ok = probe(port, "line", 1)
        if not ok:
            sys.exit("the first probe failed")
        times = []
        for _ in range(runs):
            elapsed, ok = probe(port, "line", 1)
            if not ok:
                sys.exit("a probe failed")
            times.append(elapsed)
        wire = wire_ms(STEADY_READS)
        best, middle = min(times), statistics.median(times)
        print(f"one probe of an ORNA16 at {LINE_RATE} baud, {runs} runs, milliseconds:")
        print(f"  wire {wire:.1f} (4 reads); probe min {best:.1f} / median {middle:.1f}"
              f" = {best / wire:.2f} / {middle / wire:.2f} x wire;"
              f" first probe (with the identification) {first:.1f}")
    finally:
        exporter.terminate()
        exporter.wait(timeout=10)
        sim.terminate()
        sim.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


def query(prom_port, expression):
    url = f"http://127.0.0.1:{prom_port}/api/v1/query?" + urllib.parse.urlencode({"query": expression})
    result = json.load(urllib.request.urlopen(url, timeout=10))["data"]["result"]
    return [(r["metric"], float(r["value"][1])) for r in result]


def bench_fleet(bindir, lines, units, interval, minutes):
    folder = tempfile.mkdtemp(prefix="exporter-fleet-")
    sims, line_paths = [], []
    for i in range(lines):
        sim, path = start_simulator(bindir, folder, f"line{i}", ["--units", f"1-{units}"])
        sims.append(sim)
        line_paths.append((f"line{i}", path))
    exporter, port = start_exporter(bindir, folder, line_paths)
    prom = None
    try:
        # A burst: every probe at once, twice (the first identifies).
        targets = [(name, unit) for name, _ in line_paths for unit in range(1, units + 1)]
        for round_name in ("first burst (identifications)", "steady burst"):
            start = time.perf_counter()
            with concurrent.futures.ThreadPoolExecutor(len(targets)) as pool:
                results = list(pool.map(lambda t: probe(port, *t), targets))
            wall = (time.perf_counter() - start) * 1000
            per_line = {}
            for (name, _), (elapsed, ok) in zip(targets, results):
                per_line.setdefault(name, []).append(elapsed)
            print(f"{round_name}: {len(targets)} probes at once on {lines} lines: wall {wall:.0f} ms;"
                  f" slowest probe {max(e for e, _ in results):.0f} ms;"
                  f" sum of probes {sum(e for e, _ in results):.0f} ms;"
                  f" {sum(ok for _, ok in results)} up; steady wire per line {units * wire_ms(STEADY_READS):.0f} ms")
        if minutes <= 0:
            return
        prom_port = free_port()
        config = os.path.join(folder, "prometheus.yml")
        with open(config, "w") as f:
            f.write(f"""global:
  scrape_interval: {interval}s
  scrape_timeout: {interval}s
scrape_configs:
  - job_name: orna
    metrics_path: /probe
    static_configs:
      - targets: [{", ".join(f"{n}:{u}" for n, u in targets)}]
    relabel_configs:
      - source_labels: [__address__]
        regex: '(.+):([0-9]+)'
        target_label: __param_target
        replacement: '$1'
      - source_labels: [__address__]
        regex: '(.+):([0-9]+)'
        target_label: __param_unit
        replacement: '$2'
      - source_labels: [__address__]
        target_label: instance
      - target_label: __address__
        replacement: 127.0.0.1:{port}
""")
        prom = subprocess.Popen(["prometheus", f"--config.file={config}",
                                 f"--storage.tsdb.path={os.path.join(folder, 'tsdb')}",
                                 f"--web.listen-address=127.0.0.1:{prom_port}", "--log.level=warn"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples = [(time.monotonic(),) + process_usage(exporter.pid)]
        end = time.monotonic() + minutes * 60
        while time.monotonic() < end:
            time.sleep(30)
            samples.append((time.monotonic(),) + process_usage(exporter.pid))
        window = f"{int(minutes * 60)}s"
        scrapes = query(prom_port, f'sum(count_over_time(up{{job="orna"}}[{window}]))')
        failed_up = query(prom_port, f'sum(count_over_time((up{{job="orna"}} == 0)[{window}:{interval}s]))')
        down = query(prom_port, f'sum(count_over_time((orna_up == 0)[{window}:{interval}s]))')
        slowest = query(prom_port, f'max(max_over_time(scrape_duration_seconds{{job="orna"}}[{window}]))')
        probe_max = query(prom_port, f'max(max_over_time(orna_probe_duration_seconds[{window}]))')
        probe_mean = query(prom_port, f'avg(avg_over_time(orna_probe_duration_seconds[{window}]))')
        queue_max = query(prom_port, f'max(max_over_time(orna_probe_queue_seconds[{window}]))')
        value = lambda r: r[0][1] if r else 0
        print(f"fleet: {lines} lines x {units} units, Prometheus every {interval} s for {minutes} min:"
              f" {value(scrapes):.0f} scrapes, {value(failed_up):.0f} failed (up 0),"
              f" {value(down):.0f} with orna_up 0; slowest scrape {value(slowest) * 1000:.0f} ms"
              f" (timeout {interval} s); probe mean {value(probe_mean) * 1000:.0f} ms,"
              f" max {value(probe_max) * 1000:.0f} ms; longest wait in a line's queue {value(queue_max) * 1000:.0f} ms")
        first, last = samples[1] if len(samples) > 1 else samples[0], samples[-1]
        print("exporter CPU seconds / RSS kB over time: " +
              ", ".join(f"{t - samples[0][0]:.0f}s: {cpu:.2f} / {rss}" for t, cpu, rss in samples))
        if last[0] > first[0]:
            print(f"  CPU {100 * (last[1] - first[1]) / (last[0] - first[0]):.2f} % of a core after the first"
                  f" 30 s; RSS {first[2]} -> {last[2]} kB")
    finally:
        if prom:
            prom.terminate()
            prom.wait(timeout=30)
        exporter.terminate()
        exporter.wait(timeout=10)
        for sim in sims:
            sim.terminate()
            sim.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--fleet-minutes", type=float, default=3)
    parser.add_argument("--lines", type=int, default=8)
    parser.add_argument("--units", type=int, default=4)
    parser.add_argument("--interval", type=int, default=5)
    args = parser.parse_args()
    bindir = os.path.join(args.build, "bin")
    bench_one_probe(bindir, args.runs)
    bench_fleet(bindir, args.lines, args.units, args.interval, args.fleet_minutes)


if __name__ == "__main__":
    main()
