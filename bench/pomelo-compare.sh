#!/usr/bin/env bash
# Our Pomelo client against the npm package pomelo-protocol and a Node client built on it: the
# same messages coded by both (real bodies from bench/bodies.json with their sizes), and request
# round trips against one fixture Pomelo server, side by side with ratios. Reports only; never
# fails on the figures.
#   bench/pomelo-compare.sh [--port-base N] [--client-cores LIST] [--server-cores LIST]
# The fixture app listens on N, N+1 and N+2 (default 34100 or $TB_BENCH_PORT_BASE); with cores
# given (taskset lists such as 2 or 2,3) the clients and the server run pinned apart.
# bench_pomelo comes from $TB_BUILD_DIR or build/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TB_BUILD_DIR:-$ROOT/build}"
BENCH="$BUILD/bench/bench_pomelo"
SECONDS_PER_RUN="${RT_SECONDS:-2}"
PORT_BASE="${TB_BENCH_PORT_BASE:-34100}"
CLIENT_PIN=() SERVER_PIN=()
while (($#)); do
  case "$1" in
    --port-base) [[ $# -ge 2 ]] || { echo "--port-base needs a value" >&2; exit 2; }; PORT_BASE="$2"; shift 2 ;;
    --client-cores) [[ $# -ge 2 ]] || { echo "--client-cores needs a value" >&2; exit 2; }; CLIENT_PIN=(taskset -c "$2"); shift 2 ;;
    --server-cores) [[ $# -ge 2 ]] || { echo "--server-cores needs a value" >&2; exit 2; }; SERVER_PIN=(taskset -c "$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -x "$BENCH" ]] || { echo "build bench_pomelo first (looked for $BENCH)"; exit 1; }
MASTER_PORT=$PORT_BASE GATE_PORT=$((PORT_BASE + 1)) DGATE_PORT=$((PORT_BASE + 2))
for port in "$MASTER_PORT" "$GATE_PORT" "$DGATE_PORT"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "port $port is in use; pick another --port-base" >&2; exit 1; fi
done

WORK="$(mktemp -d)"
# The fixture app runs in a process group of its own so it can be stopped as a whole.
TB_MASTER_PORT=$MASTER_PORT TB_GATE_PORT=$GATE_PORT TB_DGATE_PORT=$DGATE_PORT \
  setsid "${SERVER_PIN[@]}" node "$ROOT/tests/fixtures/pomelo-app/app.js" >"$WORK/server.log" 2>&1 &
SERVER=$!
cleanup() { kill -TERM -- "-$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
for _ in $(seq 500); do
  (exec 3<>"/dev/tcp/127.0.0.1/$DGATE_PORT") 2>/dev/null && break
  sleep 0.02
done

# Warm the server's JIT first so neither side measures a cold server.
"${CLIENT_PIN[@]}" node "$ROOT/bench/node/pomelo-bench.js" "$GATE_PORT" 1 >/dev/null
TB_GATE_PORT=$GATE_PORT "${CLIENT_PIN[@]}" "$BENCH" --benchmark_format=json --benchmark_out="$WORK/cpp.json" \
  --benchmark_out_format=json >/dev/null
"${CLIENT_PIN[@]}" node "$ROOT/bench/node/pomelo-bench.js" "$GATE_PORT" "$SECONDS_PER_RUN" >"$WORK/node.json"

node -e '
  const fs = require("fs");
  const cpp = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  const js = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  const find = (name) => cpp.benchmarks.find((x) => x.name === name || x.name.startsWith(name + "/"));
  const rate = (name) => { const b = find(name); return b ? (b.round_trips_per_s || b.items_per_second) : NaN; };
  const cpu = (name) => { const b = find(name); return b ? b.client_cpu_us_per_rt : NaN; };
  const c = js.coding;
  const rows = [
    ["encode request, route text", rate("BM_EncodeRequest/0"), c.encode_request, 2],
    ["encode request, route code", rate("BM_EncodeRequest/1"), c.encode_request_code, 2],
    ["encode request + JSON, text", rate("BM_EncodeRequestWithJson/0"), c.encode_request_json, 2],
    ["encode request + JSON, code", rate("BM_EncodeRequestWithJson/1"), c.encode_request_json_code, 2],
    ["decode response", rate("BM_DecodeResponse"), c.decode_response, 2],
    ["decode response + JSON", rate("BM_DecodeResponseWithJson"), c.decode_response_json, 2],
    // Real bodies (bench/bodies.json): the room lists first, then every push route, each read
    // into the document the handlers read; beside the room lists, the same into a tb::Json tree
    // (by our reader, and by the library parser) and without the JSON.
    ...c.bodies.flatMap((b, i) => [
      [`decode + JSON: ${b.name} (${b.bytes} B)`, rate(`BM_DecodeBodyWithJson/${b.name}`), b.decode_json, 3],
      ...(i < 2 ? [["  (into a tb::Json tree)", rate(`BM_DecodeBodyWithJsonTree/${b.name}`), b.decode_json, null],
                   ["  (library JSON parser)", rate(`BM_DecodeBodyWithLibraryJson/${b.name}`), b.decode_json, null],
                   ["  (without JSON)", rate(`BM_DecodeBody/${b.name}`), b.decode, 2]] : []),
    ]),
    ["round trips, 1 in flight", rate("BM_RoundTrip/1"), js.round_trips_window_1.rate, 1],
    ["round trips, 64 in flight", rate("BM_RoundTrip/64"), js.round_trips_window_64.rate, 1],
  ];
  const fmt = (v) => (v >= 1e6 ? (v / 1e6).toFixed(2) + " M/s" : (v / 1e3).toFixed(1) + " k/s");
  console.log("what".padEnd(50) + "ours".padStart(12) + "node".padStart(12) + "ratio".padStart(9) + "  goal");
  for (const [name, ours, node, goal] of rows) {
    const ratio = ours / node;
    const verdict = goal === null ? "" : (ratio >= goal ? `>= ${goal}x met` : `>= ${goal}x NOT met`);
    console.log(name.padEnd(50) + fmt(ours).padStart(12) + fmt(node).padStart(12) +
      (ratio.toFixed(2) + "x").padStart(9) + "  " + verdict);
  }
  console.log("client CPU per round trip (us), ours / node:");
  for (const w of [1, 64])
    console.log(`  ${w} in flight`.padEnd(50) + cpu(`BM_RoundTrip/${w}`).toFixed(1).padStart(12) +
      js[`round_trips_window_${w}`].cpu_us.toFixed(1).padStart(12));' "$WORK/cpp.json" "$WORK/node.json"
