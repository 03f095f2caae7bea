'use strict';
// Short-lived one-time credentials.
//  - LoginStore (gate): the "password" handed out by getEntryByDevice, kept only as a hash and
//    good for one queryEntry within a minute.
//  - TicketStore (connector): the entry ticket queryEntry issues, bound to the uid, to the
//    caller's IP address and to the first connection from there that presents the uid; "entry"
//    spends it. The entry request names only the uid, so a ticket lives only as long as going
//    from the gate to the connector takes (the ticketSeconds setting).
const crypto = require('crypto');

const hash = (s) => crypto.createHash('sha256').update(String(s)).digest();

function sameHash(a, b) {
  return a.length === b.length && crypto.timingSafeEqual(a, b);
}

// "::ffff:127.0.0.1" and "127.0.0.1" are the same caller.
function normalIp(ip) {
  if (typeof ip !== 'string') return '';
  return ip.startsWith('::ffff:') ? ip.slice(7) : ip;
}

class LoginStore {
  constructor(ttlMs, now = Date.now) { this.ttl = ttlMs; this.now = now; this.map = new Map(); }
  issue(name, uid) {
    this.sweep();
    const password = crypto.randomBytes(16).toString('hex');
    this.map.set(name, { hash: hash(password), uid, expires: this.now() + this.ttl });
    return password;
  }
  // The uid on success, null otherwise. A wrong password does not burn the entry, a right one does.
  check(name, password) {
    const e = this.map.get(name);
    if (!e || e.expires < this.now()) { this.map.delete(name); return null; }
    if (!sameHash(e.hash, hash(password))) return null;
    this.map.delete(name);
    return e.uid;
  }
  sweep() {
    const t = this.now();
    if (this.map.size < 1024) return;
    for (const [k, e] of this.map) if (e.expires < t) this.map.delete(k);
  }
}

class TicketStore {
  constructor(ttlMs, now = Date.now) { this.ttl = ttlMs; this.now = now; this.map = new Map(); }
  issue(uid, ip) {
    this.sweep();
    this.map.set(String(uid), { ip: normalIp(ip), expires: this.now() + this.ttl });
  }
  // Whether connection conn may enter as uid: the live ticket of uid was issued to conn's
  // address, and conn is the first connection from there that presented it (it keeps the
  // ticket until it spends it or the ticket expires; every other connection is refused).
  claim(uid, ip, conn) {
    const e = this.map.get(String(uid));
    if (!e) return false;
    if (e.expires < this.now()) { this.map.delete(String(uid)); return false; }
    if (e.ip !== normalIp(ip)) return false;
    if (e.conn === undefined) e.conn = conn;
    return e.conn === conn;
  }

  /// The entry is made: the ticket is gone.
  spend(uid) { this.map.delete(String(uid)); }
  sweep() {
    const t = this.now();
    if (this.map.size < 1024) return;
    for (const [k, e] of this.map) if (e.expires < t) this.map.delete(k);
  }
}

module.exports = { LoginStore, TicketStore, normalIp };
