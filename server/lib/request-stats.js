'use strict';
// How long a frontend takes to answer requests: from a request's arrival to its answer leaving
// (work forwarded to other servers included), counted in buckets 5 % wide, apart for log-ins
// (the gate's and the connector's entry routes) and all other requests. Each frontend writes
// its counts to <dataDir>/stats/<server id>.json every few seconds (bench/cluster.py reads
// them); Pomelo gives a global filter the same message object before and after.
const fs = require('fs');
const path = require('path');

const FIRST_MS = 0.05;
const STEP = 1.05;
const LOGIN = new Set(['gate.gateHandler.getEntryByDevice', 'gate.gateHandler.queryEntry', 'connector.entryHandler.entry']);
const started = Symbol('answer timer');

const bucketOf = (ms) => (ms <= FIRST_MS ? 0 : Math.ceil(Math.log(ms / FIRST_MS) / Math.log(STEP)));

/// The global filter of frontend serverId, writing to dir every intervalMs.
function filter(dir, serverId, intervalMs = 2000) {
  const counts = { login: {}, request: {} };
  let changed = false;
  const file = path.join(dir, `${serverId}.json`);
  fs.mkdirSync(dir, { recursive: true });
  setInterval(() => {
    if (!changed) return;
    changed = false;
    const tmp = `${file}.tmp`;
    fs.writeFile(tmp, JSON.stringify({ firstMs: FIRST_MS, step: STEP, ...counts }), (e) => { if (!e) fs.rename(tmp, file, () => {}); });
  }, intervalMs).unref();
  return {
    before(msg, session, next) {
      if (msg && msg.id) msg[started] = process.hrtime.bigint();
      next();
    },
    after(err, msg, session, resp, next) {
      if (msg && msg[started] !== undefined) {
        const ms = Number(process.hrtime.bigint() - msg[started]) / 1e6;
        const kind = LOGIN.has(msg.route) ? counts.login : counts.request;
        const b = bucketOf(ms);
        kind[b] = (kind[b] || 0) + 1;
        changed = true;
      }
      next(err);
    },
  };
}

module.exports = { filter, bucketOf, FIRST_MS, STEP };
