'use strict';
// The account store is owned by the city server; the gate (log-in) and the room servers
// (profiles, match gold) reach it through these calls.
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

function guard(fn) {
  return function (...args) {
    const cb = args.pop();
    try { cb(null, fn(...args)); } catch (e) { logger.error(e.stack); cb(new Error('account store failure')); }
  };
}

// Log-ins that arrive in the same turn of the event loop go to the store as one batch (one
// transaction), so a burst of them costs one commit instead of one each.
function batcher(run) {
  let queue = [];
  const flush = () => {
    const batch = queue;
    queue = [];
    let answers;
    try { answers = run(batch.map((e) => e.item)); } catch (e) {
      logger.error(e.stack);
      for (const { cb } of batch) cb(new Error('account store failure'));
      return;
    }
    batch.forEach(({ cb }, i) => cb(null, answers[i]));
  };
  return (item, cb) => {
    if (!queue.length) setImmediate(flush);
    queue.push({ item, cb });
  };
}

module.exports = (app) => {
  const login = batcher((list) => app.get('accounts').loginByDevices(list));
  return {
    loginByDevice: (...args) => {
      const cb = args.pop();
      const [device, mayCreate] = args;
      login({ device: String(device), mayCreate: mayCreate !== false }, cb);
    },
    profile: guard((uid) => app.get('accounts').profile(String(uid))),
    credit: guard((list) => app.get('accounts').credit(Array.isArray(list) ? list : [])),
  };
};
