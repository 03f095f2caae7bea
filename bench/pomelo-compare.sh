#!/usr/bin/env bash
# Our Pomelo client against the npm package pomelo-protocol and a Node client built on it: the
# same messages coded by both, and request round trips against one fixture Pomelo server,
# side by side with ratios. Reports only; never fails on the figures.
#   bench/pomelo-compare.sh            (uses $TB_BUILD_DIR or build/ for bench_pomelo)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TB_BUILD_DIR:-$ROOT/build}"
BENCH="$BUILD/bench/bench_pomelo"
[[ -x "$BENCH" ]] || { echo "build bench_pomelo first (looked for $BENCH)"; exit 1; }
SECONDS_PER_RUN="${RT_SECONDS:-2}"

read -r MASTER_PORT GATE_PORT DGATE_PORT < <(node -e '
  const net = require("net");
  const ports = [];
  const next = () => { const s = net.createServer(); s.listen(0, "127.0.0.1", () => {
    ports.push(s.address().port); s.close(() => ports.length < 3 ? next() : console.log(ports.join(" "))); }); };
  next();')

WORK="$(mktemp -d)"
# The fixture app runs in a process group of its own so it can be stopped as a whole.
TB_MASTER_PORT=$MASTER_PORT TB_GATE_PORT=$GATE_PORT TB_DGATE_PORT=$DGATE_PORT \
  setsid node "$ROOT/tests/fixtures/pomelo-app/app.js" >"$WORK/server.log" 2>&1 &
SERVER=$!
cleanup() { kill -TERM -- "-$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
for _ in $(seq 500); do
  (exec 3<>"/dev/tcp/127.0.0.1/$DGATE_PORT") 2>/dev/null && break
  sleep 0.02
done

# Warm the server's JIT first so neither side measures a cold server.
node "$ROOT/bench/node/pomelo-bench.js" "$GATE_PORT" 1 >/dev/null
TB_GATE_PORT=$GATE_PORT "$BENCH" --benchmark_format=json --benchmark_out="$WORK/cpp.json" \
  --benchmark_out_format=json >/dev/null
node "$ROOT/bench/node/pomelo-bench.js" "$GATE_PORT" "$SECONDS_PER_RUN" >"$WORK/node.json"

node -e '
  const fs = require("fs");
  const cpp = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  const js = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  const rate = (name) => {
    const b = cpp.benchmarks.find((x) => x.name.startsWith(name));
    return b ? (b.round_trips_per_s || b.items_per_second) : NaN;
  };
  const rows = [
    ["encode request (protocol)", rate("BM_EncodeRequest"), js.coding.encode_request, 5],
    ["decode response (protocol)", rate("BM_DecodeResponse"), js.coding.decode_response, 5],
    ["encode request + JSON", rate("BM_EncodeRequestWithJson"), js.coding.encode_request_json, null],
    ["decode response + JSON", rate("BM_DecodeResponseWithJson"), js.coding.decode_response_json, null],
    ["round trips, 1 in flight", rate("BM_RoundTrip/1/"), js.round_trips_window_1, 1],
    ["round trips, 64 in flight", rate("BM_RoundTrip/64/"), js.round_trips_window_64, 1],
  ];
  const fmt = (v) => (v >= 1e6 ? (v / 1e6).toFixed(2) + " M/s" : (v / 1e3).toFixed(1) + " k/s");
  console.log("what".padEnd(30) + "ours".padStart(12) + "node".padStart(12) + "ratio".padStart(9) + "  goal");
  for (const [name, ours, node, goal] of rows) {
    const ratio = ours / node;
    const verdict = goal === null ? "" : (ratio >= goal ? `>= ${goal}x met` : `>= ${goal}x NOT met`);
    console.log(name.padEnd(30) + fmt(ours).padStart(12) + fmt(node).padStart(12) +
      (ratio.toFixed(2) + "x").padStart(9) + "  " + verdict);
  }' "$WORK/cpp.json" "$WORK/node.json"
