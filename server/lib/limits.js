'use strict';
// Limits on what one caller can ask of the server: token buckets per key (a session, an
// address), refilled continuously at `perSecond` up to `burst`. A full bucket is the same as
// no bucket, so buckets that have refilled are forgotten and the maps stay as small as the set
// of callers that were busy lately.
const codes = require('./errors');
const { normalIp } = require('./tickets');
const { pauseReading } = require('./node-compat');

class TokenBuckets {
  constructor(perSecond, burst, now = Date.now) {
    this.rate = perSecond / 1000;
    this.burst = burst;
    this.now = now;
    this.map = new Map(); // key -> {tokens, at}
    this.lastSweep = now();
  }

  level(key, t) {
    const b = this.map.get(key);
    return b ? Math.min(this.burst, b.tokens + (t - b.at) * this.rate) : this.burst;
  }

  /// Takes one token for key; false (and nothing taken) when the bucket is empty.
  take(key) {
    const t = this.now();
    this.sweep(t);
    const tokens = this.level(key, t);
    if (tokens < 1) return false;
    this.map.set(key, { tokens: tokens - 1, at: t });
    return true;
  }

  /// Gives back a token taken for something that did not happen.
  give(key) {
    const t = this.now();
    const tokens = this.level(key, t);
    if (tokens + 1 >= this.burst) this.map.delete(key); else this.map.set(key, { tokens: tokens + 1, at: t });
  }

  sweep(t) {
    if (t - this.lastSweep < 10000) return;
    this.lastSweep = t;
    for (const [k, b] of this.map) if (b.tokens + (t - b.at) * this.rate >= this.burst) this.map.delete(k);
  }
}

// One log line a minute per limited caller, however many of its requests are refused.
const warned = new TokenBuckets(1 / 60, 1);
function warnOnce(log, key, msg) { if (warned.take(key)) log(msg); }

// The caller's address of a frontend session, as the ticket store writes it.
function addressOf(app, session) {
  const addr = app.get('sessionService').getClientAddressBySessionId(session.id);
  return normalIp(addr && addr.ip);
}

// A global filter of a frontend server: every client request passes its session's and its
// address's bucket or is answered LIMITED at once, before any work or forwarding is done, and
// its connection is not read for limitPauseMs, so one busy connection cannot crowd out the
// others.
function requestFilter(app, settings, log) {
  const perSession = new TokenBuckets(settings.sessionRequestsPerSecond, settings.sessionRequestBurst);
  const perAddress = new TokenBuckets(settings.addressRequestsPerSecond, settings.addressRequestBurst);
  return {
    before(msg, session, next) {
      const ip = addressOf(app, session);
      const over = !perSession.take(session.id) ? `session ${session.id}` : !perAddress.take(ip) ? `address ${ip}` : null;
      if (!over) return next();
      warnOnce(log, over, `requests over the limit of ${over} (from ${ip}, uid ${session.uid || 'none'}) are refused`);
      pauseReading(app.get('sessionService').get(session.id), settings.limitPauseMs);
      return next(new Error('over the request limit'), { code: codes.LIMITED });
    },
  };
}

module.exports = { TokenBuckets, requestFilter, addressOf, warnOnce };
