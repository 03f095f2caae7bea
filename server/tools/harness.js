'use strict';
// Starts the real server (scripts/server) on loopback ports of a set base with its own data folder;
// used by the tests and the load benchmark.
const fs = require('fs');
const os = require('os');
const net = require('net');
const dgram = require('dgram');
const path = require('path');
const { execFile } = require('child_process');
const { PomeloClient, login } = require('./pomelo-client');

const ROOT = path.join(__dirname, '..', '..');
const SCRIPT = path.join(ROOT, 'scripts', 'server');
const TCP_OFFSETS = [5, 10, 14, 15, 21, 31, 41, 90];
const UDP_OFFSET = 42;

// Fast matches for tests; every member is an ordinary server setting.
const TEST_ENV = {
  TB_MATCH_SECONDS: '4',
  TB_COUNTDOWN_SECONDS: '0.2',
  TB_PING_SECONDS: '1',
  TB_UNITE_GOLD_SECONDS: '1',
  TB_LOAD_TIMEOUT_SECONDS: '10',
  TB_END_LINGER_SECONDS: '2',
  TB_HEARTBEAT_SECONDS: '2',
};

function tcpFree(port) {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.once('error', () => resolve(false));
    s.listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
  });
}
function udpFree(port) {
  return new Promise((resolve) => {
    const s = dgram.createSocket('udp4');
    s.once('error', () => { s.close(); resolve(false); });
    s.bind(port, '127.0.0.1', () => s.close(() => resolve(true)));
  });
}

// Port ranges: the server's tests take theirs from TB_TEST_PORT_BASE (default 21000), each test
// file its own SLOTS_PER_FILE ranges of SLOT_WIDTH ports, in the order of the file names; the
// benchmarks take theirs from TB_BENCH_PORT_BASE (default 26000). Two runs on one machine
// therefore collide only when they are given the same base.
const SLOT_WIDTH = 100;
const SLOTS_PER_FILE = 2;
const TEST_DIR = path.join(__dirname, '..', 'test');

function envBase(name, def) {
  const text = process.env[name];
  if (text === undefined || text === '') return def;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 1024 || n > 60000) throw new Error(`${name}="${text}" is not a port base in 1024..60000`);
  return n;
}

// The n-th port range of the running test file.
function testPortBase(n = 0) {
  const files = fs.readdirSync(TEST_DIR).filter((f) => f.endsWith('.test.js')).sort();
  const index = files.indexOf(path.basename(process.argv[1] || ''));
  if (index < 0) throw new Error('testPortBase is for the files in server/test');
  if (n >= SLOTS_PER_FILE) throw new Error(`a test file has ${SLOTS_PER_FILE} port ranges`);
  return envBase('TB_TEST_PORT_BASE', 21000) + SLOT_WIDTH * (index * SLOTS_PER_FILE + n);
}

function benchPortBase(n = 0) { return envBase('TB_BENCH_PORT_BASE', 26000) + SLOT_WIDTH * n; }

// Refuses a range whose ports another process holds, naming the first such port.
async function checkPorts(base) {
  const ports = [...TCP_OFFSETS.map((o) => ['tcp', base + o]), ['udp', base + UDP_OFFSET]];
  const free = await Promise.all(ports.map(([kind, p]) => (kind === 'tcp' ? tcpFree(p) : udpFree(p))));
  const i = free.indexOf(false);
  if (i >= 0) throw new Error(`${ports[i][0]} port ${ports[i][1]} of port base ${base} is in use; choose another base (TB_TEST_PORT_BASE, TB_BENCH_PORT_BASE)`);
  return base;
}

function run(args, env) {
  return new Promise((resolve, reject) => {
    execFile(SCRIPT, args, { env: { ...process.env, ...env } }, (err, stdout, stderr) => {
      if (err) { err.stdout = stdout; err.stderr = stderr; reject(err); } else resolve({ stdout, stderr });
    });
  });
}

async function startServer({ env = {}, data, base = testPortBase() } = {}) {
  await checkPorts(base);
  const own = !data;
  data = data || fs.mkdtempSync(path.join(os.tmpdir(), 'tbserver-'));
  const fullEnv = { ...TEST_ENV, ...env };
  const { stdout } = await run(['start', '--port-base', String(base), '--data', data], fullEnv);
  const m = /gate (\S+) (\d+)/.exec(stdout);
  if (!m) throw new Error(`unexpected start output: ${stdout}`);
  return {
    base, data, host: m[1], port: Number(m[2]), udpPort: base + UDP_OFFSET, env: fullEnv,
    stop: async () => {
      await run(['stop', '--data', data], fullEnv);
      if (own) fs.rmSync(data, { recursive: true, force: true });
    },
    restart: async () => {
      await run(['stop', '--data', data], fullEnv);
      await run(['start', '--port-base', String(base), '--data', data], fullEnv);
    },
    login: (device, opts) => login('127.0.0.1', Number(m[2]), device, opts),
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A relay envelope: a registration without a record, a record with one.
const envelope = (u, r, x) => Buffer.from(x === undefined ? `{"u":${u},"r":${r}}` : `{"u":${u},"r":${r},"x":"${x}"}`, 'latin1');

// A UDP socket on loopback that keeps what it receives: until(text) waits for a datagram with
// text in it; relay(buf, port) resolves once the datagram is handed to the kernel, which on
// loopback queues it at the relay at once, so datagrams sent one after the other arrive in order.
function udpSocket() {
  return new Promise((resolve) => {
    const s = dgram.createSocket('udp4');
    s.got = [];
    let waiters = [];
    s.on('message', (m) => {
      s.got.push(m.toString('latin1'));
      waiters = waiters.filter((w) => !w());
    });
    s.until = (text, ms = 2000) => new Promise((res, rej) => {
      const find = () => { const t = s.got.find((g) => g.includes(text)); if (t) { clearTimeout(timer); res(t); return true; } return false; };
      const timer = setTimeout(() => rej(new Error(`no datagram with ${text} within ${ms} ms`)), ms);
      if (!find()) waiters.push(find);
    });
    s.relay = (buf, port) => new Promise((res) => s.send(buf, port, '127.0.0.1', res));
    s.bind(0, '127.0.0.1', () => resolve(s));
  });
}

// Joins a room of the given type with every client, readies them all, waits for the start.
async function playToStart(clients, type = '0') {
  const [first] = clients;
  const r = await first.request('room.roomHandler.getUnwantedRoomId', { uid: first.uid, mapId: type });
  for (const c of clients) {
    const a = await c.request('room.roomHandler.roomAddPlayer', { uid: c.uid, roomId: r.roomId, useSkinId: String(c.info.useSkin), robot: '0' });
    if (a.code !== 200) throw new Error(`roomAddPlayer: ${a.code}`);
    c.roomId = r.roomId;
    c.joined = a;
  }
  for (const c of clients) await c.request('room.roomHandler.ready', { uid: c.uid, roomId: c.roomId });
  const starts = await Promise.all(clients.map((c) => c.waitPush('onGameStart')));
  return { roomId: r.roomId, start: starts[0].body };
}

module.exports = { startServer, testPortBase, benchPortBase, checkPorts, PomeloClient, login, sleep, playToStart, udpSocket, envelope, ROOT, run };
