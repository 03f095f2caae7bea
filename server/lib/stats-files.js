'use strict';
// Figures a server writes to <dataDir>/stats/<server id>.json every few seconds for
// bench/cluster.py and the cluster tests: a frontend's answer times, a room server's relay
// counts.
//
// Answer times run from a request's arrival at the frontend to its answer leaving (work
// forwarded to other servers included), counted in buckets 5 % wide, apart for log-ins (the
// gate's and the connector's entry routes) and all other requests. Pomelo gives a global filter
// the same message object before and after.
const fs = require('fs');
const path = require('path');

const FIRST_MS = 0.05;
const STEP = 1.05;
const LOGIN = new Set(['gate.gateHandler.getEntryByDevice', 'gate.gateHandler.queryEntry', 'connector.entryHandler.entry']);
const started = Symbol('answer timer');

const bucketOf = (ms) => (ms <= FIRST_MS ? 0 : Math.ceil(Math.log(ms / FIRST_MS) / Math.log(STEP)));

/// Writes snapshot() to dir/<serverId>.json every intervalMs (whole files only).
function writeEvery(dir, serverId, snapshot, intervalMs = 2000) {
  const file = path.join(dir, `${serverId}.json`);
  fs.mkdirSync(dir, { recursive: true });
  setInterval(() => {
    const tmp = `${file}.tmp`;
    fs.writeFile(tmp, JSON.stringify(snapshot()), (e) => { if (!e) fs.rename(tmp, file, () => {}); });
  }, intervalMs).unref();
}

/// The global filter of a frontend that counts its answer times into dir.
function answerTimes(dir, serverId) {
  const counts = { firstMs: FIRST_MS, step: STEP, login: {}, request: {} };
  writeEvery(dir, serverId, () => counts);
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
      }
      next(err);
    },
  };
}

module.exports = { writeEvery, answerTimes };
