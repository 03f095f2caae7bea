#!/usr/bin/env node
'use strict';
// Load benchmark of the local game server (development layout, one machine).
//   node bench/server-load.js [N ...]      default: 100 600
// For each N: starts a fresh server on the loopback ports of TB_BENCH_PORT_BASE and runs N raw
// protocol clients, spread over TB_LOAD_WORKERS load processes (default 4, so the generator is
// not what saturates), in three phases reported apart:
//  - log-in burst: all N through the whole log-in chain (gate, connector, city) at once;
//  - match: the same N through a short match (join, ready, load, gold pick-ups, time echo, end);
//  - paced log-ins: TB_LOAD_PACE new clients a second (default 200) for TB_LOAD_PACE_SECONDS
//    (default 10), that is 2,000 log-ins spread over 10 s.
// Each phase reports its rate, the request latency p50/p99 (by route too), for log-ins the time
// to connect with the handshake and the whole log-in from the first connect to the profile, the
// CPU time each server process spent on it and how late the load processes themselves ran (their
// event-loop delay). It measures and reports; it never fails on a figure.
const fs = require('fs');
const path = require('path');
const harness = require(path.join(__dirname, '..', 'server', 'tools', 'harness'));
const { fork } = require('child_process');
const { monitorEventLoopDelay } = require('perf_hooks');
const { PomeloClient } = require(path.join(__dirname, '..', 'server', 'tools', 'pomelo-client'));
const runFiles = require(path.join(__dirname, '..', 'server', 'lib', 'run-files'));

const MATCH_ENV = {
  TB_MATCH_SECONDS: '6', TB_COUNTDOWN_SECONDS: '0.5', TB_PING_SECONDS: '2', TB_UNITE_GOLD_SECONDS: '2',
  TB_LOAD_TIMEOUT_SECONDS: '20', TB_END_LINGER_SECONDS: '5', TB_HEARTBEAT_SECONDS: '5',
};

const lat = [];
const latByRoute = new Map();
// Times that are not requests: connecting with the handshake, and whole log-ins.
const steps = new Map();
const msSince = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const note = (map, key, ms) => { if (!map.has(key)) map.set(key, []); map.get(key).push(ms); };

async function timed(client, route, body) {
  const t0 = process.hrtime.bigint();
  const r = await client.request(route, body);
  const ms = msSince(t0);
  lat.push(ms);
  note(latByRoute, route.split('.').pop(), ms);
  return r;
}

async function connectTimed(client, name, host, port) {
  const t0 = process.hrtime.bigint();
  await client.connect(host, port);
  note(steps, `connect ${name}`, msSince(t0));
}

function pct(list, p) {
  if (!list.length) return NaN;
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
}

// Each client connects from its own loopback address, as players do from theirs, so the
// server's per-address limits see one player per address.
const addressOf = (i) => `127.1.${Math.floor(i / 250)}.${(i % 250) + 1}`;

async function loginOne(port, device, localAddress) {
  const t0 = process.hrtime.bigint();
  const gate = new PomeloClient({ timeoutMs: 30000, localAddress });
  await connectTimed(gate, 'gate', '127.0.0.1', port);
  const e = await timed(gate, 'gate.gateHandler.getEntryByDevice', { deviceInfo: device });
  const q = await timed(gate, 'gate.gateHandler.queryEntry', { name: e.name, password: e.password });
  gate.close();
  const c = new PomeloClient({ timeoutMs: 30000, localAddress });
  await connectTimed(c, 'connector', q.host, Number(q.port));
  const en = await timed(c, 'connector.entryHandler.entry', { uid: q.uid });
  if (en.code !== 200) throw new Error(`entry ${en.code}`);
  const info = await timed(c, 'city.cityHandler.getPlayerInfo', { uid: q.uid });
  note(steps, 'whole log-in', msSince(t0));
  c.uid = q.uid; c.info = info;
  return c;
}

async function playOne(c) {
  const R = (route, body) => timed(c, `room.roomHandler.${route}`, { uid: c.uid, roomId: c.roomId, ...body });
  // A room can fill or start between the two requests; then ask for another.
  for (let tries = 0; ; tries++) {
    const r = await timed(c, 'room.roomHandler.getUnwantedRoomId', { uid: c.uid, mapId: '0' });
    c.roomId = r.roomId;
    const a = await R('roomAddPlayer', { useSkinId: String(c.info.useSkin), robot: '0' });
    if (a.code === 200) break;
    if (tries > 20) throw new Error(`no room: ${a.code}`);
  }
  await R('ready', {});
  const start = (await c.waitPush('onGameStart', () => true, 60000)).body;
  await R('loadOver', {});
  if (start.masterUid === c.uid) for (const u of start.robotUid) await R('loadOver', { uid: u });
  await c.waitPush('onTimeStart', () => true, 60000);
  // During the match: answer pings, try for the spread gold.
  c.on('push', (p) => {
    if (p.route === 'onSendMessageTime') R('clientOnTime', { time: p.body.time }).catch(() => {});
  });
  const spread = await c.waitPush('onBroadcast', (b) => b.clientInfo.some((e) => e.startsWith('1,')), 30000).catch(() => null);
  for (let i = 0; spread && i < 3; i++) await R('pickUpGold', { gold: '10', goldUid: String(i) }).catch(() => {});
  await c.waitPush('onGameEnd', () => true, 60000);
  await R('exitRoom', {});
}

// CPU seconds each server process has used so far (Linux), by server id.
function serverCpu(srv) {
  const out = {};
  for (const { id, pid } of runFiles.runPids(path.join(srv.data, 'run'))) {
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ');
      out[id.replace(/-server-1$/, '')] = (Number(f[11]) + Number(f[12])) / 100; // utime, stime in ticks
    } catch (_) { /* not on Linux, or gone */ }
  }
  return out;
}
const cpuLine = (a, b) => Object.keys(b).map((k) => `${k} ${(b[k] - (a[k] || 0)).toFixed(2)}`).join(', ');

// ---------------------------------------------------------------- a load process

// Runs what the coordinator asks on its share of the clients and answers with the latencies.
function worker() {
  let clients = [];
  const answer = async (job) => {
    lat.length = 0; latByRoute.clear(); steps.clear();
    const failures = [];
    // How late this process itself runs its callbacks: that much of every figure is the generator's.
    const delay = monitorEventLoopDelay({ resolution: 1 });
    delay.enable();
    if (job.kind === 'login') {
      const settled = await Promise.allSettled(job.indices.map((i) => loginOne(job.port, `bench-${job.n}-${i}`, addressOf(i))));
      clients = settled.filter((r) => r.status === 'fulfilled').map((r) => r.value);
      for (const r of settled) if (r.status === 'rejected') failures.push(r.reason.message);
    } else if (job.kind === 'play') {
      const settled = await Promise.allSettled(clients.map(playOne));
      for (const r of settled) if (r.status === 'rejected') failures.push(r.reason.message);
      for (const c of clients) c.close();
      clients = [];
    } else if (job.kind === 'paced') {
      const pending = [];
      for (const i of job.indices) {
        const wait = job.t0 + (i * 1000) / job.pace - Date.now();
        if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
        pending.push(loginOne(job.port, `paced-${job.n}-${i}`, addressOf(job.addressFrom + i)).then((c) => c.close()));
      }
      for (const r of await Promise.allSettled(pending)) if (r.status === 'rejected') failures.push(r.reason.message);
    }
    delay.disable();
    process.send({ lat, byRoute: [...latByRoute], steps: [...steps], failures, delayMs: [delay.percentile(99) / 1e6, delay.max / 1e6] });
  };
  process.on('message', (job) => { answer(job).catch((e) => process.send({ lat: [], byRoute: [], steps: [], failures: [e.message], delayMs: [0, 0] })); });
}

// ---------------------------------------------------------------- the coordinator

// Hands one job per load process (its share of the client indices) and gathers the answers.
async function phase(workers, job, indices) {
  const shares = workers.map((_, w) => indices.filter((i) => i % workers.length === w));
  const answers = await Promise.all(workers.map((wp, w) => new Promise((resolve) => {
    wp.once('message', resolve);
    wp.send({ ...job, indices: shares[w] });
  })));
  const out = { lat: [], byRoute: new Map(), steps: new Map(), failures: new Map(), delayMs: [0, 0] };
  for (const a of answers) {
    out.lat.push(...a.lat);
    out.delayMs = out.delayMs.map((worst, i) => Math.max(worst, a.delayMs[i]));
    for (const [k, v] of a.byRoute) out.byRoute.set(k, (out.byRoute.get(k) || []).concat(v));
    for (const [k, v] of a.steps) out.steps.set(k, (out.steps.get(k) || []).concat(v));
    for (const f of a.failures) out.failures.set(f, (out.failures.get(f) || 0) + 1);
  }
  return out;
}

const f1 = (x) => x.toFixed(1);
const p50p99 = (map) => [...map].map(([k, v]) => `${k} ${f1(pct(v, 50))}/${f1(pct(v, 99))}`).join(', ');
function report(n, name, r, extra) {
  console.log(`N=${n}: ${name}: ${extra}; ${r.lat.length} requests p50 ${f1(pct(r.lat, 50))} ms p99 ${f1(pct(r.lat, 99))} ms`);
  console.log(`N=${n}: ${name}: p50/p99 ms by route: ${p50p99(r.byRoute)}`);
  if (r.steps.size) console.log(`N=${n}: ${name}: p50/p99 ms of the steps that are not requests: ${p50p99(r.steps)}`);
  console.log(`N=${n}: ${name}: event-loop delay of the load processes (the worst of them): p99 ${f1(r.delayMs[0])} ms, max ${f1(r.delayMs[1])} ms`);
  if (r.failures.size) console.log(`N=${n}: ${name}: failures: ${[...r.failures].map(([k, v]) => `${v} x ${k}`).join('; ')}`);
}

async function runN(n, workers) {
  const srv = await harness.startServer({ env: MATCH_ENV, base: harness.benchPortBase(1) });
  try {
    const all = Array.from({ length: n }, (_, i) => i);
    const cpu0 = serverCpu(srv);
    const t0 = Date.now();
    const login = await phase(workers, { kind: 'login', port: srv.port, n }, all);
    const loginSec = (Date.now() - t0) / 1000;
    const cpu1 = serverCpu(srv);
    report(n, 'log-in burst', login, `${n} simultaneous log-ins in ${loginSec.toFixed(2)} s = ${f1(n / loginSec)} log-ins/s`);
    console.log(`N=${n}: log-in burst: server CPU seconds ${cpuLine(cpu0, cpu1)}`);

    const m0 = Date.now();
    const match = await phase(workers, { kind: 'play' }, all);
    const cpu2 = serverCpu(srv);
    const failed = [...match.failures.values()].reduce((a, b) => a + b, 0);
    report(n, 'match', match, `${((Date.now() - m0) / 1000).toFixed(1)} s, ${n - failed}/${n} clients played to the end`);
    console.log(`N=${n}: match: server CPU seconds ${cpuLine(cpu1, cpu2)}`);

    const pace = Number(process.env.TB_LOAD_PACE || 200);
    const seconds = Number(process.env.TB_LOAD_PACE_SECONDS || 10);
    const p0 = Date.now();
    const paced = await phase(workers, { kind: 'paced', port: srv.port, n, pace, t0: p0 + 200, addressFrom: n },
      Array.from({ length: pace * seconds }, (_, i) => i));
    const cpu3 = serverCpu(srv);
    const ok = pace * seconds - [...paced.failures.values()].reduce((a, b) => a + b, 0);
    report(n, 'paced log-ins', paced, `${pace}/s for ${seconds} s: ${ok}/${pace * seconds} log-ins in ${((Date.now() - p0) / 1000).toFixed(1)} s`);
    console.log(`N=${n}: paced log-ins: server CPU seconds ${cpuLine(cpu2, cpu3)}`);
  } finally {
    await srv.stop();
  }
}

if (process.argv[2] === '--worker') {
  worker();
} else {
  (async () => {
    const ns = process.argv.slice(2).map(Number).filter((x) => Number.isInteger(x) && x > 0);
    const count = Math.max(1, Number(process.env.TB_LOAD_WORKERS || 4));
    const workers = Array.from({ length: count }, () => fork(__filename, ['--worker']));
    try {
      for (const n of ns.length ? ns : [100, 600]) await runN(n, workers);
    } finally {
      for (const w of workers) w.kill();
    }
  })().catch((e) => { console.error(`server-load: ${e.stack}`); process.exitCode = 1; });
}
