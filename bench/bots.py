#!/usr/bin/env python3
"""Bots at scale: K headless autoplay clients against a running local server.

Starts K clients (build/tilebrawl --headless --autoplay on the real clock), optionally pinned to
given cores, lets them play for a bounded time and reports per client the frame rate it held
(from its progress lines), its CPU time per second of game clock, the matches it finished, and
over all clients the server's request latency p50/p99 (request to response, from the clients'
match traces). Every client is stopped when the time is up.

  bench/bots.py --clients 10 --seconds 90 [--gate 127.0.0.1:3014] [--cores 0,1]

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
SUMMARY = re.compile(r"^match \d+ over:")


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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--clients", type=int, default=6)
    ap.add_argument("--seconds", type=float, default=90, help="game seconds each client runs (bounded)")
    ap.add_argument("--gate", default="127.0.0.1:3014", help="the server's gate HOST:PORT")
    ap.add_argument("--cores", default="", help="pin the clients to these cores (taskset list)")
    ap.add_argument("--client", default=os.path.join(ROOT, "build", "tilebrawl"))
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

    clients = []
    for i in range(args.clients):
        base = os.path.join(run, "c%03d" % i)
        os.makedirs(base)
        cmd = [args.client, "--headless", "--autoplay", "--clock", "real", "--quit-after", str(args.seconds),
               "--device-id", "bot-%d" % i, "--streaming-assets", assets,
               "--persistent-data", os.path.join(base, "data"), "--log", os.path.join(base, "client.log"),
               "--record", os.path.join(base, "trace.jsonl")]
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

    print("client  fps(min/avg)  cpu-ms per game-s  matches  exit")
    all_latency, held = [], 0
    for i, c in enumerate(clients):
        cpu, status = usage[c["proc"].pid]
        with open(os.path.join(c["base"], "stdout.txt"), errors="replace") as f:
            lines = f.read().splitlines()
        fps = [int(m.group(1)) for m in map(PROGRESS.match, lines) if m]
        matches = sum(1 for line in lines if SUMMARY.match(line))
        code = os.waitstatus_to_exitcode(status)
        if fps and min(fps) >= 42:  # the real clock paces at 45; a progress line rounds frames over 10 s
            held += 1
        fps_text = "%d/%.1f" % (min(fps), sum(fps) / len(fps)) if fps else "-"
        print("%6d  %12s  %17.1f  %7d  %4d" % (i, fps_text, 1000.0 * cpu / args.seconds, matches, code))
        all_latency += latencies(os.path.join(c["base"], "trace.jsonl"))
    print("clients holding the match rate (42+ fps) in every progress line: %d of %d" % (held, len(clients)))
    print("server request latency over %d requests: p50 %.1f ms, p99 %.1f ms" %
          (len(all_latency), percentile(all_latency, 50), percentile(all_latency, 99)))
    if args.keep:
        print("run folder:", run)
    else:
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
