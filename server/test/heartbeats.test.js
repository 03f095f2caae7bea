'use strict';
// Heartbeat floods: connections that send heartbeats far faster than the interval (and answer
// every server heartbeat at once) are answered at most once per half interval and closed once
// their bucket of dropped heartbeats runs dry, while other clients are served as before.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { Package } = require('pomelo-protocol');
const { startServer, PomeloClient } = require('./helpers');

const FLOODERS = 100;
const CALM = 5;
const HEARTBEAT_S = 2; // the test server's interval
const BURST = 10;

let srv;
// Request limits out of the way: the calm clients ask one request after the other.
const ENV = {
  TB_HEARTBEAT_DROP_BURST: String(BURST),
  TB_HEARTBEAT_SECONDS: String(HEARTBEAT_S),
  TB_SESSION_REQUESTS_PER_SECOND: '100000',
  TB_SESSION_REQUEST_BURST: '100000',
  TB_ADDRESS_REQUESTS_PER_SECOND: '100000',
  TB_ADDRESS_REQUEST_BURST: '100000',
};
test.before(async () => { srv = await startServer({ env: ENV }); });
test.after(async () => { await srv.stop(); });

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };

// CPU milliseconds a process has used so far (user + system; /proc counts in 1/100 s).
function cpuMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

// Request latencies (ms) of the calm clients, one request after the other per client, for `ms`.
async function calmLatencies(clients, ms) {
  const out = [];
  const end = Date.now() + ms;
  await Promise.all(clients.map(async (c) => {
    while (Date.now() < end) {
      const t = process.hrtime.bigint();
      const r = await c.request('city.cityHandler.getPlayerInfo', { uid: c.uid });
      assert.equal(r.code, 200);
      out.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
  }));
  return out;
}

// A connection that answers each server heartbeat at once and sends one of its own every 5 ms.
async function flooder(port) {
  const c = new PomeloClient();
  c.answered = 0;
  const onPackage = c.onPackage.bind(c);
  c.onPackage = (type, body) => {
    if (type === Package.TYPE_HEARTBEAT && c.flooding) {
      c.answered += 1;
      c.writePackage(Package.TYPE_HEARTBEAT);
      return;
    }
    onPackage(type, body);
  };
  await c.connect('127.0.0.1', port);
  return c;
}

function waitFor(cond, ms) {
  return new Promise((resolve) => {
    const end = Date.now() + ms;
    const poll = () => (cond() || Date.now() > end ? resolve(cond()) : setTimeout(poll, 10));
    poll();
  });
}

test('a hundred heartbeat floods are answered at most once per half interval, closed, and others are served as before', async (t) => {
  const calm = [];
  for (let i = 0; i < CALM; i++) calm.push(await srv.login(`dev-hb-calm-${i}`));
  const connectorPort = calm[0].sock.remotePort;
  const connectorPid = Number(fs.readFileSync(path.join(srv.data, 'run', 'connector-server-1.pid'), 'utf8'));
  const cpuCalm = cpuMs(connectorPid);
  const before = await calmLatencies(calm, 1500);
  const calmCpu = cpuMs(connectorPid) - cpuCalm;

  const flooders = await Promise.all(Array.from({ length: FLOODERS }, () => flooder(connectorPort)));
  const cpuBefore = cpuMs(connectorPid);
  for (const f of flooders) {
    f.flooding = true;
    f.openedAt = Date.now();
    f.on('close', () => { f.closedAt = Date.now(); });
    f.timer = setInterval(() => f.writePackage(Package.TYPE_HEARTBEAT), 5);
  }
  const during = await calmLatencies(calm, 1500);
  const cpu = cpuMs(connectorPid) - cpuBefore;
  const allClosed = await waitFor(() => flooders.every((f) => f.closed), 5000);
  for (const f of flooders) clearInterval(f.timer);

  const answered = flooders.reduce((n, f) => n + f.answered, 0);
  t.diagnostic(`${FLOODERS} flooding connections: ${answered} heartbeats answered to them in 1.5 s; connector CPU ` +
    `${calmCpu} ms in 1.5 s of the other clients' requests alone, ${cpu} ms with the flood; the other clients' ` +
    `request p50 ${median(before).toFixed(2)} ms alone, ${median(during).toFixed(2)} ms with the flood ` +
    `(${before.length} and ${during.length} requests)`);

  assert.ok(allClosed, `${flooders.filter((f) => !f.closed).length} flooding connections are still open`);
  for (const f of flooders) {
    // Each connection was answered for its ack and then at most once per half interval.
    const bound = 1 + Math.ceil((f.closedAt - f.openedAt) / (HEARTBEAT_S * 500)) + 1;
    assert.ok(f.answered <= bound, `a flooder was answered ${f.answered} times in ${f.closedAt - f.openedAt} ms`);
  }
  const log = fs.readFileSync(path.join(srv.data, 'logs', 'connector-server-1.log'), 'utf8');
  assert.equal((log.match(/keeps sending heartbeats faster than every 1 s; closed/g) || []).length, FLOODERS);

  // Clients that keep to the interval are answered every time: two more beats each, still open.
  const beats = calm.map((c) => {
    const seen = { n: 0 };
    const onPackage = c.onPackage.bind(c);
    c.onPackage = (type, body) => { if (type === Package.TYPE_HEARTBEAT) seen.n += 1; onPackage(type, body); };
    return seen;
  });
  assert.ok(await waitFor(() => beats.every((b) => b.n >= 2), 3 * HEARTBEAT_S * 1000), 'a steady client went unanswered');
  assert.ok(calm.every((c) => !c.closed));
  for (const c of calm) c.close();
});
