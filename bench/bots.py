#!/usr/bin/env python3
"""Bots at scale: K headless autoplay clients against a running local server.

Starts K clients (build/tilebrawl --headless --autoplay on the real clock), optionally pinned to
given cores, lets them play for a bounded time and reports per client the frame rate it held
over its first whole match (from its summary line) and the lowest of its 10 s progress lines,
its CPU time per second of game clock and the matches it finished. Over all clients it reports
the request-to-handled time the clients saw (from their match traces: request sent to response
handled by the game, which includes the wait for the client's next frame) and, with
--server-data, the server's own request time (arrival to answer at the frontends, from the
histograms they keep in their run folder). A client holds the match rate when its whole match
ran at 44.5 fps or more (the real clock paces at 45). Every client is stopped when the time is up.

  bench/bots.py --clients 10 --seconds 90 [--gate 127.0.0.1:3014] [--cores 0,1] [--server-data DIR]

Every bot connects from this machine's one address, so give the server per-address limits that
fit the run, for example:
  TB_ADDRESS_ACCOUNT_BURST=1000 TB_ADDRESS_REQUESTS_PER_SECOND=100000 \
  TB_ADDRESS_REQUEST_BURST=100000 TB_MATCH_SECONDS=30 scripts/server start --port-base 24100
Bot i always uses the device id "bot-i", so later runs reuse the accounts the first one made.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRESS = re.compile(r"^match \d+ .* (\d+) fps")
SUMMARY = re.compile(r"^match \d+ over:.*?(?:, ([\d.]+) fps)?$")
MATCH_RATE = 44.5


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def latencies(trace_path):
    """Milliseconds from each request to its response, paired by route in order."""
    waiting, out = {}, []
    try:
        with open(trace_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    rec = json.loads(line)
                except ValueError:
                    continue
                kind, route = rec.get("k"), rec.get("route")
                if kind == "req":
                    waiting.setdefault(route, []).append(rec.get("w", 0))
                elif kind == "res" and waiting.get(route):
                    out.append(rec.get("w", 0) - waiting[route].pop(0))
    except OSError:
        pass
    return out


def server_histograms(data_dir):
    """The frontends' answer times as server/lib/stats-files.js writes them to the data folder's
    stats/: ({file: {bucket: count}}, (first bucket's ms, growth per bucket)), log-ins and other
    requests together."""
    out, scale = {}, (0.05, 1.05)
    stats = os.path.join(data_dir, "stats")
    for name in os.listdir(stats) if os.path.isdir(stats) else []:
        try:
            with open(os.path.join(stats, name)) as f:
                h = json.load(f)
        except (OSError, ValueError):
            continue
        if not isinstance(h, dict) or "firstMs" not in h:
            continue  # a room server's relay figures
        scale = (h["firstMs"], h["step"])
        buckets = {}
        for kind in ("login", "request"):
            for b, n in h.get(kind, {}).items():
                buckets[int(b)] = buckets.get(int(b), 0) + n
        out[name] = buckets
    return out, scale


def histogram_percentile(buckets, scale, p):
    """The upper bound (ms) of the bucket holding the p-th percentile."""
    total = sum(buckets.values())
    if not total:
        return float("nan")
    first_ms, step = scale
    rank, seen = p / 100.0 * total, 0
    for b in sorted(buckets):
        seen += buckets[b]
        if seen >= rank:
            return first_ms * step ** b
    return float("nan")


def server_request_times(before, after):
    """Requests and p50/p99 (ms, bucket upper bounds) the frontends timed between two readings."""
    (old_files, _), (new_files, scale) = before, after
    counts = {}
    for name, now in new_files.items():
        old = old_files.get(name, {})
        for b, n in now.items():
            counts[b] = counts.get(b, 0) + n - old.get(b, 0)
    if not sum(counts.values()):
        return 0, float("nan"), float("nan")
    return sum(counts.values()), histogram_percentile(counts, scale, 50), histogram_percentile(counts, scale, 99)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--clients", type=int, default=6)
    ap.add_argument("--seconds", type=float, default=90, help="game seconds each client runs (bounded)")
    ap.add_argument("--gate", default="127.0.0.1:3014", help="the server's gate HOST:PORT")
    ap.add_argument("--cores", default="", help="pin the clients to these cores (taskset list)")
    ap.add_argument("--client", default=os.path.join(ROOT, "build", "tilebrawl"))
    ap.add_argument("--server-data", default="", help="the server's data folder (scripts/server start --data) "
                    "for the server's own request times")
    ap.add_argument("--no-trace", action="store_true", help="run the clients without --record (their match "
                    "traces cost CPU; the request time the clients saw is then not reported)")
    ap.add_argument("--keep", action="store_true", help="keep the run folder with logs and traces")
    args = ap.parse_args()
    host, _, port = args.gate.rpartition(":")
    if not host or not port.isdigit() or args.clients < 1 or args.seconds <= 0:
        ap.error("--gate takes HOST:PORT; --clients and --seconds must be positive")

    run = tempfile.mkdtemp(prefix="tb-bots-")
    assets = os.path.join(run, "StreamingAssets")
    os.makedirs(assets)
    os.symlink(os.path.join(ROOT, "content", "StreamingAssets", "Config"), os.path.join(assets, "Config"))
    with open(os.path.join(assets, "Config.json"), "w") as f:
        json.dump({"VersionShow": "bots", "IP": host, "PORT": int(port)}, f)

    server_before = server_histograms(args.server_data) if args.server_data else ({}, None)
    clients = []
    for i in range(args.clients):
        base = os.path.join(run, "c%03d" % i)
        os.makedirs(base)
        cmd = [args.client, "--headless", "--autoplay", "--clock", "real", "--quit-after", str(args.seconds),
               "--device-id", "bot-%d" % i, "--streaming-assets", assets,
               "--persistent-data", os.path.join(base, "data"), "--log", os.path.join(base, "client.log")]
        if not args.no_trace:
            cmd += ["--record", os.path.join(base, "trace.jsonl")]
        if args.cores:
            cmd = ["taskset", "-c", args.cores] + cmd
        out = open(os.path.join(base, "stdout.txt"), "w")
        clients.append({"base": base, "out": out, "proc": subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL)})

    deadline = time.time() + args.seconds * 1.5 + 30  # start-up and log-in come on top of the game time
    usage = {}
    while clients and len(usage) < len(clients) and time.time() < deadline:
        for c in clients:
            if c["proc"].pid in usage:
                continue
            pid, status, ru = os.wait4(c["proc"].pid, os.WNOHANG)
            if pid:
                usage[pid] = (ru.ru_utime + ru.ru_stime, status)
        time.sleep(0.2)
    for c in clients:
        if c["proc"].pid not in usage:
            c["proc"].send_signal(signal.SIGKILL)
            _, status, ru = os.wait4(c["proc"].pid, 0)
            usage[c["proc"].pid] = (ru.ru_utime + ru.ru_stime, status)
        c["out"].close()

    server_after = server_histograms(args.server_data) if args.server_data else ({}, None)
    print("client  match fps  10 s fps min/mean  cpu-ms per game-s  matches  exit")
    all_latency, held, finished, match_fps = [], 0, 0, []
    for i, c in enumerate(clients):
        cpu, status = usage[c["proc"].pid]
        with open(os.path.join(c["base"], "stdout.txt"), errors="replace") as f:
            lines = f.read().splitlines()
        fps = [int(m.group(1)) for m in map(PROGRESS.match, lines) if m]
        summaries = [m for m in map(SUMMARY.match, lines) if m]
        whole = float(summaries[0].group(1)) if summaries and summaries[0].group(1) else float("nan")
        code = os.waitstatus_to_exitcode(status)
        if summaries:
            finished += 1
            match_fps.append(whole)
        if whole >= MATCH_RATE:
            held += 1
        ten = "%d/%.1f" % (min(fps), sum(fps) / len(fps)) if fps else "-"
        print("%6d  %9.1f  %17s  %17.1f  %7d  %4d" % (i, whole, ten, 1000.0 * cpu / args.seconds, len(summaries), code))
        all_latency += latencies(os.path.join(c["base"], "trace.jsonl"))
    cpus = [1000.0 * usage[c["proc"].pid][0] / args.seconds for c in clients]
    print("clients that finished a match: %d of %d; holding %.1f+ fps over their whole first match: %d of %d"
          % (finished, len(clients), MATCH_RATE, held, len(clients)))
    if match_fps:
        print("match fps over clients: min %.1f, mean %.1f; cpu-ms per game-s: max %.1f, mean %.1f"
              % (min(match_fps), sum(match_fps) / len(match_fps), max(cpus), sum(cpus) / len(cpus)))
    if not args.no_trace:
        print("request to handled by the game, as the clients saw it (includes the wait for the next frame), "
              "over %d requests: p50 %.1f ms, p99 %.1f ms" %
              (len(all_latency), percentile(all_latency, 50), percentile(all_latency, 99)))
    if args.server_data:
        n, p50, p99 = server_request_times(server_before, server_after)
        print("server request time (arrival to answer at the frontends) over %d requests: p50 %.1f ms, p99 %.1f ms"
              % (n, p50, p99))
    if args.keep:
        print("run folder:", run)
    else:
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
