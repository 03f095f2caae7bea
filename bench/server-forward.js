#!/usr/bin/env node
'use strict';
// Request round trips through the local game server (development layout, one machine).
//   node bench/server-forward.js [seconds per run]      default: 3
// Prints, for one request in flight at a time, the round trips per second and p50/p99 of
//  - a request the connector answers itself ("connector.entryHandler.entry" once entered),
//  - a request it forwards to the city server ("city.cityHandler.getPlayerInfo"),
// (on a server whose request limits are lifted, since one client asks far faster than a
// player), and the p50/p99 of one client's forwarded requests at a player's pace while another
// process keeps 2,000 requests in flight, without and with the request limits of the settings.
// It measures and reports; it never fails on a figure.
const path = require('path');
const { fork } = require('child_process');
const harness = require(path.join(__dirname, '..', 'server', 'tools', 'harness'));
const { login } = require(path.join(__dirname, '..', 'server', 'tools', 'pomelo-client'));

function pct(list, p) {
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
}

// Sequential round trips until `seconds` pass or `stop()` says so.
async function roundTrips(client, route, body, seconds, stop = () => false) {
  const lat = [];
  const end = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  const cpu0 = process.cpuUsage();
  const t0 = process.hrtime.bigint();
  let now = t0;
  while (now < end && !stop()) {
    const r = await client.request(route, body);
    if (r.code !== 200) throw new Error(`${route} answered ${r.code}`);
    const t = process.hrtime.bigint();
    lat.push(Number(t - now) / 1e6);
    now = t;
  }
  const cpu = process.cpuUsage(cpu0);
  const sec = Number(now - t0) / 1e9;
  return { n: lat.length, rate: lat.length / sec, p50: pct(lat, 50), p99: pct(lat, 99), cpuUs: (cpu.user + cpu.system) / lat.length };
}

const f = (x) => x.toFixed(2);
const line = (what, r) => console.log(`${what.padEnd(44)} ${r.rate.toFixed(0).padStart(7)} round trips/s  p50 ${f(r.p50)} ms  p99 ${f(r.p99)} ms  bench client CPU ${r.cpuUs.toFixed(0)} us/round trip`);

const UNLIMITED = {
  TB_SESSION_REQUESTS_PER_SECOND: '1000000', TB_SESSION_REQUEST_BURST: '1000000',
  TB_ADDRESS_REQUESTS_PER_SECOND: '1000000', TB_ADDRESS_REQUEST_BURST: '1000000',
};
const own = (x) => ({ uid: x.uid });

// The flooding client runs in a process of its own (this file with "flood PORT"): it keeps
// FLOOD requests in flight and reports its answers when asked.
const FLOOD = 2000;
async function flooder(port) {
  const b = await login('127.0.0.1', port, 'fwd-b', { localAddress: '127.0.0.2', timeoutMs: 60000 });
  let answered = 0, refused = 0, flooding = true;
  const flood = () => {
    if (!flooding) return;
    b.request('city.cityHandler.getPlayerInfo', own(b)).then((r) => { answered++; if (r.code !== 200) refused++; flood(); }, () => {});
  };
  for (let i = 0; i < FLOOD; i++) flood();
  process.send('flooding');
  process.once('message', () => { flooding = false; process.send({ answered, refused }); b.close(); process.disconnect(); });
}

// One client asking at a player's pace (every 50 ms) while another process floods the server.
async function beside(srv, what, seconds) {
  const c = await srv.login('fwd-c', { localAddress: '127.0.0.3' });
  const child = fork(__filename, ['flood', String(srv.port)]);
  await new Promise((res) => child.once('message', res));
  const lat = [];
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const t0 = process.hrtime.bigint();
    const r = await c.request('city.cityHandler.getPlayerInfo', own(c));
    if (r.code !== 200) throw new Error(`getPlayerInfo answered ${r.code}`);
    lat.push(Number(process.hrtime.bigint() - t0) / 1e6);
    await new Promise((res) => setTimeout(res, 50));
  }
  child.send('stop');
  const { answered, refused } = await new Promise((res) => child.once('message', res));
  console.log(`${`forwarded at 20/s, beside ${FLOOD} in flight, ${what}`.padEnd(52)} p50 ${f(pct(lat, 50))} ms  p99 ${f(pct(lat, 99))} ms` +
    `  (the flooding link: ${answered} answers, ${refused} refused as over its limit)`);
  c.close();
}

async function withServer(n, env, fn) {
  const srv = await harness.startServer({ base: harness.benchPortBase(n), env });
  try { await fn(srv); } finally { await srv.stop(); }
}

async function main() {
  const seconds = Number(process.argv[2]) || 3;
  await withServer(0, UNLIMITED, async (srv) => {
    const a = await srv.login('fwd-a');
    await roundTrips(a, 'city.cityHandler.getPlayerInfo', own(a), 0.5); // warm-up
    line('answered by the connector (entry)', await roundTrips(a, 'connector.entryHandler.entry', own(a), seconds));
    line('forwarded to city (getPlayerInfo)', await roundTrips(a, 'city.cityHandler.getPlayerInfo', own(a), seconds));
    a.close();
    await beside(srv, 'no limits', seconds);
  });
  await withServer(0, {}, (srv) => beside(srv, 'limits', seconds));
}

(process.argv[2] === 'flood' ? flooder(Number(process.argv[3])) : main()).catch((e) => { console.error(`server-forward: ${e.stack}`); process.exitCode = 1; });
