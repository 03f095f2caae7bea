#!/usr/bin/env python3
"""Bots against the server as a cluster: K headless autoplay clients spread over the client hosts
of scripts/cluster (each host its own address, so the per-address limits apply as for real
players), for a bounded time, with at most one fault at half time.

  bench/cluster.py --bots 300 [--seconds 150] [--hosts 3] [--client-hosts M] [--match-seconds 30]
                   [--kill-connector | --kill-room | --cut-host] [--keep]

Reports: matches finished (per bot and in all), log-in and request answer times p50/p99 as the
gate and the connectors measured them, relay datagrams received and forwarded per second, and
each host's CPU (server processes and clients, percent of one core). Faults, at half time:
  --kill-connector  SIGKILL connector-server-1; its bots must log in again through the gate and
                    play on; reports how many did and how long it took them to be in a room again
  --kill-room       SIGKILL room-server-1 mid-match; its bots must be back in the lobby and play
                    on; reports how many did, and the gold in the accounts against the gold the
                    finished matches credited (none created or lost)
  --cut-host        take server host s2 off the network for 15 s, then join it again; reports the
                    bots of its connector in a room again and when
The cluster is brought up with its own name and data folder and brought down at the end.
"""
import argparse
import glob
import json
import math
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLUSTER = os.path.join(ROOT, "scripts", "cluster")
NAME = "tbbench"
BOTS_PER_ADDRESS = 15  # below the gate's burst of new accounts per address
SUMMARY = re.compile(r"^match \d+ over:", re.M)
ACCOUNT = re.compile(r"^account (\d+) ", re.M)
ROOM = re.compile(r"^roomid (\d+)", re.M)
SENT = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\].*queryEntry: uid (\d+) from \S+ sent to (connector-server-\d+)", re.M)
MATCH_OVER = re.compile(r"room (\d+): match over \([^)]*\); (\[.*\])$", re.M)


def percentile(buckets, first_ms, step, p):
    """The upper bound (ms) of the bucket holding the p-th percentile of bucket counts."""
    total = sum(buckets.values())
    if not total:
        return float("nan")
    seen = 0
    for b in sorted(buckets):
        seen += buckets[b]
        if seen >= p / 100.0 * total:
            return first_ms * step ** b
    return float("nan")


class Bot:
    def __init__(self, i, host, run, client, assets, seconds):
        self.i, self.host = i, host
        self.base = os.path.join(run, "bot%03d" % i)
        os.makedirs(self.base)
        self.log_path = os.path.join(self.base, "client.log")
        self.out_path = os.path.join(self.base, "out.txt")
        cmd = ["ip", "netns", "exec", host["ns"], client, "--headless", "--autoplay", "--clock", "real",
               "--quit-after", str(seconds), "--device-id", "cluster-bot-%d" % i, "--streaming-assets", assets,
               "--persistent-data", os.path.join(self.base, "data"), "--log", self.log_path]
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen(cmd, stdout=self.out, stderr=subprocess.STDOUT)
        self.offset, self.uid = 0, None
        self.rooms = []  # (wall time seen, room id)
        self.logins = []  # wall times the account line was seen

    def poll(self, now):
        """Reads what the client logged since the last poll; events get the time of this poll."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
        except OSError:
            return
        cut = chunk.rfind(b"\n") + 1
        self.offset += cut
        text = chunk[:cut].decode("utf-8", "replace")
        for m in ACCOUNT.finditer(text):
            self.uid = m.group(1)
            self.logins.append(now)
        for m in ROOM.finditer(text):
            self.rooms.append((now, m.group(1)))

    def matches(self):
        with open(self.out_path, errors="replace") as f:
            return len(SUMMARY.findall(f.read()))


def cpu_ticks(ns):
    """utime + stime of every process in a namespace, by pid."""
    out = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout.split()
    ticks = {}
    for pid in out:
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return ticks


def parse_time(text):
    return time.mktime(time.strptime(text[:19], "%Y-%m-%d %H:%M:%S")) + float(text[19:])


def total_gold(db):
    try:
        con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=5)
        try:
            return con.execute("SELECT COALESCE(SUM(gold), 0), COUNT(*) FROM accounts").fetchone()
        finally:
            con.close()
    except sqlite3.Error as e:
        print("cannot read the accounts:", e)
        return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bots", type=int, default=30)
    ap.add_argument("--seconds", type=float, default=150, help="how long the bots run (game clock)")
    ap.add_argument("--hosts", type=int, default=3)
    ap.add_argument("--client-hosts", type=int, default=0, help="default: one per %d bots" % BOTS_PER_ADDRESS)
    ap.add_argument("--match-seconds", type=float, default=30)
    ap.add_argument("--ramp", type=float, default=0, help="seconds over which the bots start (default bots/20)")
    faults = ap.add_mutually_exclusive_group()
    faults.add_argument("--kill-connector", action="store_true")
    faults.add_argument("--kill-room", action="store_true")
    faults.add_argument("--cut-host", action="store_true")
    ap.add_argument("--client", default=os.path.join(ROOT, "build", "tilebrawl"))
    ap.add_argument("--keep", action="store_true", help="keep the run folder with logs")
    args = ap.parse_args()
    if args.bots < 1 or args.seconds <= 0 or args.hosts < 2:
        ap.error("--bots and --seconds must be positive, --hosts at least 2")
    client_hosts = args.client_hosts or math.ceil(args.bots / BOTS_PER_ADDRESS)
    ramp = args.ramp or args.bots / 20.0

    run = tempfile.mkdtemp(prefix="tb-cluster-")
    data = os.path.join(run, "data")
    env = dict(os.environ, TB_MATCH_SECONDS=str(args.match_seconds))
    up = subprocess.run([CLUSTER, "up", "--hosts", str(args.hosts), "--client-hosts", str(client_hosts),
                         "--name", NAME, "--data", data], env=env, capture_output=True, text=True)
    if up.returncode != 0:
        print(up.stdout + up.stderr, end="")
        shutil.rmtree(run, ignore_errors=True)
        return 1
    state = json.load(open(os.path.join(data, "cluster.json")))
    hosts = state["servers"] + state["clients"]
    bots = []
    try:
        t0 = time.time()
        samples = {h["ns"]: {} for h in hosts}  # ns -> pid -> (first ticks, last ticks)

        def sample():
            for h in hosts:
                for pid, t in cpu_ticks(h["ns"]).items():
                    first = samples[h["ns"]].get(pid, (t, t))[0]
                    samples[h["ns"]][pid] = (first, t)

        sample()
        for i in range(args.bots):
            bots.append(Bot(i, state["clients"][i % client_hosts], run, args.client, state["assets"], args.seconds))
            time.sleep(ramp / args.bots)
        fault_at = t0 + ramp + (args.seconds - ramp) / 2
        fault_done, join_at, fault = False, None, None
        deadline = t0 + ramp + args.seconds + 60
        running = list(bots)
        while running and time.time() < deadline:
            now = time.time()
            for b in bots:
                b.poll(now)
            running = [b for b in running if b.proc.poll() is None]
            if not fault_done and now >= fault_at and (args.kill_connector or args.kill_room or args.cut_host):
                fault_done = True
                fault = {"at": now}
                if args.cut_host:
                    subprocess.run([CLUSTER, "cut", "s2", "--name", NAME, "--data", data], check=True, capture_output=True)
                    join_at = now + 15
                    fault["server"] = "connector-server-1"  # s2's
                else:
                    sid = "connector-server-1" if args.kill_connector else "room-server-1"
                    with open(os.path.join(data, "run", sid + ".pid")) as f:
                        os.kill(int(f.read()), signal.SIGKILL)
                    fault["server"] = sid
                print("fault at %.0f s: %s" % (now - t0, "s2 cut off for 15 s" if args.cut_host else fault["server"] + " killed"))
            if join_at and now >= join_at:
                subprocess.run([CLUSTER, "join", "s2", "--name", NAME, "--data", data], check=True, capture_output=True)
                join_at = None
            sample()
            time.sleep(1)
        elapsed = time.time() - t0
        for b in running:
            b.proc.send_signal(signal.SIGTERM)
        for b in bots:
            try:
                b.proc.wait(20)
            except subprocess.TimeoutExpired:
                b.proc.kill()
                b.proc.wait()
            b.out.close()
            b.poll(time.time())
        time.sleep(2.5)  # the servers write their figures every 2 s
        report(args, bots, data, state, samples, elapsed, fault)
    finally:
        for b in bots:
            if b.proc.poll() is None:
                b.proc.kill()
        subprocess.run([CLUSTER, "down", "--name", NAME, "--data", data], capture_output=True)
        if args.keep:
            print("run folder:", run)
        else:
            shutil.rmtree(run, ignore_errors=True)
    return 0


def report(args, bots, data, state, samples, elapsed, fault):
    matches = [b.matches() for b in bots]
    print("bots %d on %d client hosts, %d server hosts, %.0f s, matches of %.0f s" %
          (len(bots), len(state["clients"]), len(state["servers"]), elapsed, args.match_seconds))
    print("matches finished: %d in all; bots with none: %d; per bot min/avg/max %d/%.1f/%d" %
          (sum(matches), sum(1 for m in matches if m == 0), min(matches), sum(matches) / len(matches), max(matches)))

    login, request = {}, {}
    first_ms = step = None
    for path in glob.glob(os.path.join(data, "stats", "*.json")):
        figures = json.load(open(path))
        if "login" not in figures:
            continue
        first_ms, step = figures["firstMs"], figures["step"]
        for into, kind in ((login, "login"), (request, "request")):
            for b, n in figures[kind].items():
                into[int(b)] = into.get(int(b), 0) + n
    if first_ms:
        for label, counts in (("log-in", login), ("request", request)):
            print("%s answers at the frontends: %d, p50 %.1f ms, p99 %.1f ms" %
                  (label, sum(counts.values()), percentile(counts, first_ms, step, 50), percentile(counts, first_ms, step, 99)))
    relay = {"records": 0, "forwarded": 0, "dropped": 0}
    for path in glob.glob(os.path.join(data, "stats", "room-server-*.json")):
        figures = json.load(open(path))["relay"]
        for k in relay:
            relay[k] += figures.get(k, 0)
    print("relay: %d datagrams received (%.0f/s), %d forwarded (%.0f/s), %d dropped" %
          (relay["records"], relay["records"] / elapsed, relay["forwarded"], relay["forwarded"] / elapsed, relay["dropped"]))

    tck = os.sysconf("SC_CLK_TCK")
    print("CPU per host (percent of one core over the run):")
    for h in state["servers"] + state["clients"]:
        used = sum(last - first for first, last in samples[h["ns"]].values())
        print("  %-4s %6.1f %%" % (h["name"], 100.0 * used / tck / elapsed))

    if fault:
        fault_report(bots, data, fault)


def fault_report(bots, data, fault):
    at, server = fault["at"], fault["server"]
    gate = open(os.path.join(data, "logs", "gate-server-1.log"), errors="replace").read()
    connector_of, back_at = {}, {}
    for m in SENT.finditer(gate):
        when, uid, connector = parse_time(m.group(1)), m.group(2), m.group(3)
        if when < at:
            connector_of[uid] = connector
        elif uid not in back_at:
            back_at[uid] = (when, connector)
    if server.startswith("connector"):
        hit = [b for b in bots if b.uid and connector_of.get(b.uid) == server]
    else:  # the bots whose last room before the kill was on that room server
        index = server.rsplit("-", 1)[1]
        hit = [b for b in bots if [r for t, r in b.rooms if t < at][-1:] and
               [r for t, r in b.rooms if t < at][-1][:-6] == index]
    again = sorted(min(t for t, _ in b.rooms if t > at) - at for b in hit if any(t > at for t, _ in b.rooms))
    print("bots hit by the fault: %d; in a room again: %d" % (len(hit), len(again)))
    if again:
        print("  time to a room again: median %.0f s, max %.0f s (polled every second)" % (again[len(again) // 2], again[-1]))
    logged = [back_at[b.uid] for b in hit if b.uid in back_at]
    if logged:
        waits = sorted(t - at for t, _ in logged)
        print("  logged in again through the gate: %d, median %.1f s, max %.1f s after the fault; to %s" %
              (len(logged), waits[len(waits) // 2], waits[-1], ", ".join(sorted({c for _, c in logged}))))
    if server.startswith("room"):
        credited = 0
        for path in glob.glob(os.path.join(data, "logs", "room-server-*.log")):
            for m in MATCH_OVER.finditer(open(path, errors="replace").read()):
                credited += sum(p.get("gold", 0) for p in json.loads(m.group(2)) if str(p.get("uid", "")).isdigit() and int(p["uid"]) >= 100000)
        gold, accounts = total_gold(os.path.join(data, "accounts.sqlite")) or (0, 0)
        start = json.load(open(os.path.join(ROOT, "server", "config", "settings.json")))["startGold"]
        print("gold: %d new accounts x %d + %d credited by the finished matches = %d; the accounts hold %d" %
              (accounts, start, credited, accounts * start + credited, gold))


if __name__ == "__main__":
    sys.exit(main())
