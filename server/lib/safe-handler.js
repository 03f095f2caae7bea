'use strict';
// Wraps a handler or remote object so a fault in one request answers 500 (or the remote
// callback gets an error) instead of leaving the client waiting; Pomelo sends no response
// at all for a handler that throws.
const codes = require('./errors');

// Only the public methods become routes: the returned object has no prototype and no helpers.
function handlers(obj, log) {
  const pub = Object.create(null);
  for (const name of Object.getOwnPropertyNames(Object.getPrototypeOf(obj))) {
    if (name === 'constructor' || name.startsWith('_') || typeof obj[name] !== 'function') continue;
    const fn = obj[name];
    pub[name] = function (msg, session, next) {
      let done = false;
      const reply = (err, resp) => { if (!done) { done = true; next(err, resp); } };
      try {
        const body = msg && typeof msg === 'object' && !Array.isArray(msg) ? msg : {};
        Promise.resolve(fn.call(obj, body, session)).then(
          (resp) => reply(null, resp || { code: codes.OK }),
          (e) => { log(`${name}: ${e && e.stack}`); reply(null, { code: e && e.code === 'BUSY' ? codes.BUSY : codes.FAIL }); });
      } catch (e) {
        log(`${name}: ${e && e.stack}`);
        reply(null, { code: codes.FAIL });
      }
    };
  }
  return pub;
}

// Promise form of a Pomelo rpc call; a missing server or a timeout becomes a BUSY error.
function rpc(fn, ...args) {
  return new Promise((resolve, reject) => {
    try {
      fn(...args, (err, res) => {
        if (err) { const e = new Error(err.message || String(err)); e.code = 'BUSY'; reject(e); } else resolve(res);
      });
    } catch (err) { const e = new Error(err.message); e.code = 'BUSY'; reject(e); }
  });
}

module.exports = { handlers, rpc };
