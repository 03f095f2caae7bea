#!/usr/bin/env python3
"""A two-client match on a bad network, beside one on a clean network, and how well they agree.

Starts the local server (its own port base and data folder), then for each network plays one
match with two headless autoplay clients on the real clock, both with the same --net-* options,
each writing a match trace. From the traces it reports, per network:
  - position agreement: for every character, the controlling client's snapshots against the
    other client's at the same wall time; p95 of the distance while moving and at rest;
  - records dropped as stale or late, and the round trip (the clients' last "counters" lines);
  - the diagnostics overlay's figures over the match: age of the last record of each remote
    character and the distance between where it is drawn and where that record put it (p50, p95).

  bench/bad_network.py [--seconds 60] [--port-base 5400] [--delay 100 --jitter 30 --loss 5] [--tcp]
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLIENT = os.path.join(ROOT, "build", "tilebrawl")


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


def read_trace(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                lines.append(json.loads(line))
            except ValueError:
                break
    return lines


def tracks(trace):
    """uid -> [(wall ms, x, z, dead, ctl)] from the snapshots."""
    out = {}
    for rec in trace:
        if rec.get("k") != "snap":
            continue
        for c in rec["chars"]:
            out.setdefault(c["u"], []).append((rec["w"], c["p"][0], c["p"][2], c["dead"], c["ctl"]))
    return out


def at(track, w):
    for a, b in zip(track, track[1:]):
        if a[0] <= w <= b[0]:
            if a[3] or b[3]:
                return None
            f = (w - a[0]) / (b[0] - a[0]) if b[0] > a[0] else 0
            return a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f
    return None


def agreement(ta, tb):
    """Distances while moving and at rest, as in the match test: each character on its
    controlling client against the other client, until the first end of the match."""
    end = min([r["w"] for r in ta + tb if r.get("k") == "end"] or [float("inf")])
    moving, still = [], []
    tracks_a, tracks_b = tracks(ta), tracks(tb)
    for own, other in ((tracks_a, tracks_b), (tracks_b, tracks_a)):
        for uid, track in own.items():
            if uid not in other or track[0][4] == "remote":
                continue
            for p1, p in zip(track, track[1:]):
                if p[0] >= end:
                    break
                if p[3] or p1[3]:
                    continue
                q = at(other[uid], p[0])
                if q is None:
                    continue
                d = math.hypot(p[1] - q[0], p[2] - q[1])
                step = math.hypot(p[1] - p1[1], p[2] - p1[2])
                if step > 0.05:
                    moving.append(d)
                elif step < 0.01:
                    still.append(d)
    return moving, still


def counters(trace):
    lines = [r for r in trace if r.get("k") == "counters"]
    ages = [r["age"] for line in lines for r in line.get("remotes", []) if r["age"] >= 0]
    dists = [r["dist"] for line in lines for r in line.get("remotes", []) if r["age"] >= 0]
    return (lines[-1] if lines else {}), ages, dists


def play(port_base, seconds, data, net, name):
    env = dict(os.environ, TB_MATCH_SECONDS=str(seconds))
    out = subprocess.run([os.path.join(ROOT, "scripts", "server"), "start", "--port-base", str(port_base), "--data",
                          os.path.join(data, "server")], env=env, capture_output=True, text=True, check=True).stdout
    _, host, port = out.split()
    assets = os.path.join(data, "assets")
    os.makedirs(assets, exist_ok=True)
    if not os.path.exists(os.path.join(assets, "Config")):
        os.symlink(os.path.join(ROOT, "content", "StreamingAssets", "Config"), os.path.join(assets, "Config"))
    with open(os.path.join(ROOT, "content", "StreamingAssets", "Config.json"), encoding="utf-8") as f:
        config = json.load(f)
    config.update({"IP": host, "PORT": int(port)})
    with open(os.path.join(assets, "Config.json"), "w", encoding="utf-8") as f:
        json.dump(config, f)
    clients, traces = [], []
    try:
        for i in range(2):
            trace = os.path.join(data, "%s-%d.jsonl" % (name, i))
            traces.append(trace)
            args = [CLIENT, "--headless", "--clock", "real", "--device-id", "badnet-%d" % i, "--persistent-data",
                    os.path.join(data, "client%d" % i), "--streaming-assets", assets, "--log",
                    os.path.join(data, "%s-%d.log" % (name, i)), "--autoplay-players", "2", "--matches", "1",
                    "--quit-after", str(seconds + 90), "--record", trace] + net
            clients.append(subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(2)  # the first to join is the room master
        for c in clients:
            c.wait(timeout=seconds + 120)
    finally:
        for c in clients:
            if c.poll() is None:
                c.kill()
        subprocess.run([os.path.join(ROOT, "scripts", "server"), "stop", "--data", os.path.join(data, "server")],
                       capture_output=True)
    return [read_trace(t) for t in traces]


def report(name, net, ta, tb):
    moving, still = agreement(ta, tb)
    print("%s network (%s):" % (name, " ".join(net) or "no options"))
    print("  position agreement: moving p95 %.2f units (%d samples, goal <= 1.5), at rest p95 %.2f units "
          "(%d samples, goal <= 0.5)" % (percentile(moving, 95), len(moving), percentile(still, 95), len(still)))
    for label, trace in (("client A", ta), ("client B", tb)):
        last, ages, dists = counters(trace)
        print("  %s: %s records sent, %s received, %s stale, %s late; round trip %s ms; overlay: record age "
              "p50 %.0f ms p95 %.0f ms, drawn-vs-record p50 %.2f p95 %.2f units" %
              (label, last.get("sent"), last.get("received"), last.get("stale"), last.get("late"), last.get("rtt"),
               percentile(ages, 50) * 1000, percentile(ages, 95) * 1000, percentile(dists, 50), percentile(dists, 95)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=60, help="match length")
    parser.add_argument("--port-base", type=int, default=5400)
    parser.add_argument("--delay", default="100")
    parser.add_argument("--jitter", default="30")
    parser.add_argument("--loss", default="5")
    parser.add_argument("--tcp", action="store_true", help="the TCP packages too")
    parser.add_argument("--bad-only", action="store_true", help="skip the clean network")
    options = parser.parse_args()
    bad = ["--net-delay", options.delay, "--net-jitter", options.jitter, "--net-loss", options.loss]
    if options.tcp:
        bad.append("--net-tcp")
    with tempfile.TemporaryDirectory(prefix="tb-badnet-") as data:
        runs = [("bad", bad)] if options.bad_only else [("clean", []), ("bad", bad)]
        for name, net in runs:
            ta, tb = play(options.port_base, options.seconds, data, net, name)
            report(name, net, ta, tb)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
