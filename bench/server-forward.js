#!/usr/bin/env node
'use strict';
// Request round trips through the local game server (development layout, one machine).
//   node bench/server-forward.js [seconds per run]      default: 3
// Prints, for one request in flight at a time, the round trips per second and p50/p99 of
//  - a request the connector answers itself ("connector.entryHandler.entry" once entered),
//  - a request it forwards to the city server ("city.cityHandler.getPlayerInfo"),
// and the p50/p99 of one client's forwarded requests while another connection keeps 2,000
// requests in flight. It measures and reports; it never fails on a figure.
const path = require('path');
const harness = require(path.join(__dirname, '..', 'server', 'tools', 'harness'));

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

(async () => {
  const seconds = Number(process.argv[2]) || 3;
  const srv = await harness.startServer({ base: harness.benchPortBase(0) });
  try {
    const [a, b, c] = [await srv.login('fwd-a'), await srv.login('fwd-b'), await srv.login('fwd-c')];
    const own = (x) => ({ uid: x.uid });
    await roundTrips(a, 'city.cityHandler.getPlayerInfo', own(a), 0.5); // warm-up
    line('answered by the connector (entry)', await roundTrips(a, 'connector.entryHandler.entry', own(a), seconds));
    line('forwarded to city (getPlayerInfo)', await roundTrips(a, 'city.cityHandler.getPlayerInfo', own(a), seconds));

    // Another connection keeps FLOOD requests in flight; the measured client asks one at a time.
    const FLOOD = 2000;
    let answered = 0, refused = 0, flooding = true;
    const flood = () => {
      if (!flooding) return;
      b.request('city.cityHandler.getPlayerInfo', own(b)).then((r) => { answered++; if (r.code !== 200) refused++; flood(); }, () => {});
    };
    for (let i = 0; i < FLOOD; i++) flood();
    const during = await roundTrips(c, 'city.cityHandler.getPlayerInfo', own(c), seconds);
    flooding = false;
    line(`forwarded, beside ${FLOOD} in flight on another link`, during);
    console.log(`${''.padEnd(44)} the flooding link got ${answered} answers, ${refused} of them refused as over its limit`);
    for (const x of [a, b, c]) x.close();
  } finally {
    await srv.stop();
  }
})().catch((e) => { console.error(`server-forward: ${e.stack}`); process.exitCode = 1; });
