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

module.exports = (app) => ({
  loginByDevice: guard((device, mayCreate) => app.get('accounts').loginByDevice(String(device), mayCreate !== false)),
  profile: guard((uid) => app.get('accounts').profile(String(uid))),
  credit: guard((list) => app.get('accounts').credit(Array.isArray(list) ? list : [])),
});
