'use strict';
// The server's own request latency: a frontend's global filters time every client request from
// its arrival to its answer (forwarding to the backend server included) into a histogram of
// 0.1 ms buckets, which the server writes to its run folder every few seconds
// (`<serverId>.request-times.json`: {"bucketMs": 0.1, "counts": [...]}, the last bucket holding
// everything slower). Load tools read two copies of the file and take the difference.
const fs = require('fs');
const path = require('path');

const BUCKET_MS = 0.1;
const BUCKETS = 10000; // up to 1 s; the last one counts the rest

function start(app, runDir, everyMs = 2000) {
  const counts = new Array(BUCKETS).fill(0);
  const began = new WeakMap(); // message -> arrival, high-resolution milliseconds
  const file = path.join(runDir, `${app.getServerId()}.request-times.json`);
  let dirty = false;
  const write = () => {
    if (!dirty) return;
    dirty = false;
    const tmp = `${file}.tmp`;
    try {
      fs.writeFileSync(tmp, JSON.stringify({ bucketMs: BUCKET_MS, counts }));
      fs.renameSync(tmp, file);
    } catch (_) { /* the run folder is gone: the server is stopping */ }
  };
  setInterval(write, everyMs).unref();
  process.on('exit', write);
  return {
    before(msg, session, next) {
      began.set(msg, performance.now());
      next();
    },
    after(err, msg, session, resp, next) {
      const t = began.get(msg);
      if (t !== undefined) {
        counts[Math.min(BUCKETS - 1, Math.floor((performance.now() - t) / BUCKET_MS))] += 1;
        dirty = true;
      }
      next(err);
    },
  };
}

module.exports = { start };
