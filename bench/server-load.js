#!/usr/bin/env node
'use strict';
// Load benchmark of the local game server (development layout, one machine).
//   node bench/server-load.js [N ...]      default: 100 600
// For each N: starts a fresh server on the loopback ports of TB_BENCH_PORT_BASE, runs N raw protocol clients
// through the whole log-in chain (gate, connector, city), then through a short match (join,
// ready, load, gold pick-ups, time echo, end), then log-ins arriving at a set pace, and reports
// log-ins per second (burst and sustained), the 50th and
// 99th percentile request latency and the CPU time each server process spent on each phase. It measures and reports; it never fails on a figure.
const fs = require('fs');
const path = require('path');
const harness = require(path.join(__dirname, '..', 'server', 'tools', 'harness'));
const { PomeloClient } = require(path.join(__dirname, '..', 'server', 'tools', 'pomelo-client'));
const runFiles = require(path.join(__dirname, '..', 'server', 'lib', 'run-files'));

const MATCH_ENV = {
  TB_MATCH_SECONDS: '6', TB_COUNTDOWN_SECONDS: '0.5', TB_PING_SECONDS: '2', TB_UNITE_GOLD_SECONDS: '2',
  TB_LOAD_TIMEOUT_SECONDS: '20', TB_END_LINGER_SECONDS: '5', TB_HEARTBEAT_SECONDS: '5',
};

const lat = [];
const latByRoute = new Map();
async function timed(client, route, body) {
  const t0 = process.hrtime.bigint();
  const r = await client.request(route, body);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  lat.push(ms);
  const short = route.split('.').pop();
  if (!latByRoute.has(short)) latByRoute.set(short, []);
  latByRoute.get(short).push(ms);
  return r;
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
  const gate = new PomeloClient({ timeoutMs: 30000, localAddress });
  await gate.connect('127.0.0.1', port);
  const e = await timed(gate, 'gate.gateHandler.getEntryByDevice', { deviceInfo: device });
  const q = await timed(gate, 'gate.gateHandler.queryEntry', { name: e.name, password: e.password });
  gate.close();
  const c = new PomeloClient({ timeoutMs: 30000, localAddress });
  await c.connect(q.host, Number(q.port));
  const en = await timed(c, 'connector.entryHandler.entry', { uid: q.uid });
  if (en.code !== 200) throw new Error(`entry ${en.code}`);
  const info = await timed(c, 'city.cityHandler.getPlayerInfo', { uid: q.uid });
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

// The sustained log-in rate: clients arriving at a set pace (TB_LOAD_PACE a second for
// TB_LOAD_PACE_SECONDS seconds) instead of all at once.
async function pacedLogins(port, n) {
  const pace = Number(process.env.TB_LOAD_PACE || 100);
  const seconds = Number(process.env.TB_LOAD_PACE_SECONDS || 5);
  const before = lat.length;
  const t0 = Date.now();
  const pending = [];
  for (let i = 0; i < pace * seconds; i++) {
    const wait = t0 + (i * 1000) / pace - Date.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    pending.push(loginOne(port, `paced-${n}-${i}`, addressOf(i)).then((c) => c.close()));
  }
  const done = await Promise.allSettled(pending);
  const ok = done.filter((r) => r.status === 'fulfilled').length;
  return { pace, seconds, ok, total: pending.length, rate: ok / ((Date.now() - t0) / 1000), p99: pct(lat.slice(before), 99) };
}

async function runN(n) {
  lat.length = 0; latByRoute.clear();
  const srv = await harness.startServer({ env: MATCH_ENV, base: harness.benchPortBase(1) });
  try {
    const cpu0 = serverCpu(srv);
    const t0 = Date.now();
    const clients = await Promise.all(Array.from({ length: n }, (_, i) => loginOne(srv.port, `bench-${n}-${i}`, addressOf(i))));
    const loginSec = (Date.now() - t0) / 1000;
    const loginLat = lat.slice();
    const cpu1 = serverCpu(srv);
    const m0 = Date.now();
    const results = await Promise.allSettled(clients.map(playOne));
    const matchSec = (Date.now() - m0) / 1000;
    const cpu2 = serverCpu(srv);
    const played = results.filter((r) => r.status === 'fulfilled').length;
    const why = new Map();
    for (const r of results) if (r.status === 'rejected') why.set(r.reason.message, (why.get(r.reason.message) || 0) + 1);
    if (why.size) console.log(`N=${n}: failures: ${[...why].map(([k, v]) => `${v} x ${k}`).join('; ')}`);
    for (const c of clients) c.close();
    const f = (x) => x.toFixed(1);
    console.log(`N=${n}: ${n} log-ins in ${loginSec.toFixed(2)} s = ${f(n / loginSec)} log-ins/s; ` +
      `log-in request latency p50 ${f(pct(loginLat, 50))} ms p99 ${f(pct(loginLat, 99))} ms`);
    console.log(`N=${n}: match phase ${matchSec.toFixed(1)} s, ${played}/${n} clients played to the end; ` +
      `all ${lat.length} requests p50 ${f(pct(lat, 50))} ms p99 ${f(pct(lat, 99))} ms`);
    const per = [...latByRoute].map(([k, v]) => `${k} ${f(pct(v, 50))}/${f(pct(v, 99))}`).join(', ');
    console.log(`N=${n}: p50/p99 ms by route: ${per}`);
    console.log(`N=${n}: server CPU seconds, log-ins: ${cpuLine(cpu0, cpu1)}; match: ${cpuLine(cpu1, cpu2)}`);
    const paced = await pacedLogins(srv.port, n);
    console.log(`N=${n}: paced arrivals ${paced.pace}/s for ${paced.seconds} s: ${paced.ok}/${paced.total} log-ins, ` +
      `sustained ${f(paced.rate)} log-ins/s, log-in request latency p99 ${f(paced.p99)} ms`);
  } finally {
    await srv.stop();
  }
}

(async () => {
  const ns = process.argv.slice(2).map(Number).filter((x) => Number.isInteger(x) && x > 0);
  for (const n of ns.length ? ns : [100, 600]) await runN(n);
})().catch((e) => { console.error(`server-load: ${e.stack}`); process.exitCode = 1; });
