'use strict';
// UDP relay of match records. A registration ({"u":uid,"r":room}) binds the sender's address
// to that uid's seat, accepted only for a human of the room whose TCP session comes from the
// same IP, and only while no other address holds the seat: the first address keeps it as long
// as its keep-alives come within the idle time, so another port on the same IP cannot take it
// over; a new address takes the seat once the old one has gone idle. A record
// ({"u":uid,"r":room,"x":"..."}) from a registered address is forwarded unchanged to every
// other registered address of the same room. Anything else is dropped.
const dgram = require('dgram');
const { normalIp } = require('./tickets');

const MAX_DATAGRAM = 2048;
const ENVELOPE = /^\{"u":(\d{1,12}),"r":(\d{1,12})(\}|,"x":"([\x20-\x7e]*)"\})$/;

function parseEnvelope(buf) {
  if (!Buffer.isBuffer(buf) || buf.length < 11 || buf.length > MAX_DATAGRAM) return null;
  const m = ENVELOPE.exec(buf.toString('latin1'));
  if (!m) return null;
  return { uid: m[1], roomId: m[2], record: m[3] === '}' ? null : m[4] };
}

class Relay {
  // membership(roomId, uid) -> {human, ip} | null; onRecord(roomId, senderUid, record) sees
  // every record the relay forwards (the room reads the item boxes opened from them).
  constructor({ membership, onRecord = () => {}, idleMs = 10000, log = () => {} }) {
    this.membership = membership;
    this.onRecord = onRecord;
    this.idleMs = idleMs;
    this.log = log;
    this.byAddr = new Map();   // "ip|port" -> {roomId, uid, ip, port, last}
    this.byRoom = new Map();   // roomId -> Set of address keys
    this.stats = { forwarded: 0, dropped: 0, registered: 0 };
  }

  listen(port, host) {
    return new Promise((resolve, reject) => {
      const type = host && host.includes(':') ? 'udp6' : 'udp4';
      this.socket = dgram.createSocket(type);
      this.socket.on('message', (buf, rinfo) => {
        try { this.onMessage(buf, rinfo); } catch (e) { this.stats.dropped++; this.log(`relay: ${e.stack}`); }
      });
      this.socket.on('error', (e) => { this.log(`relay socket: ${e.message}`); reject(e); });
      this.socket.bind(port, host, () => {
        this.sweeper = setInterval(() => this.sweep(), 1000);
        this.sweeper.unref();
        resolve(this.socket.address());
      });
    });
  }

  close() {
    clearInterval(this.sweeper);
    if (this.socket) try { this.socket.close(); } catch (_) { /* closed */ }
  }

  onMessage(buf, rinfo) {
    const env = parseEnvelope(buf);
    if (!env) { this.stats.dropped++; return; }
    const key = normalIp(rinfo.address) + '|' + rinfo.port;
    const now = Date.now();
    if (env.record === null) {
      const m = this.membership(env.roomId, env.uid);
      if (!m || !m.human || normalIp(m.ip) !== normalIp(rinfo.address)) { this.stats.dropped++; return; }
      const holder = [...(this.byRoom.get(env.roomId) || [])].find((k) => k !== key && this.byAddr.get(k).uid === env.uid);
      if (holder) {
        if (now - this.byAddr.get(holder).last <= this.idleMs) { this.stats.dropped++; return; }
        this.remove(holder);
      }
      const old = this.byAddr.get(key);
      if (old && (old.roomId !== env.roomId || old.uid !== env.uid)) this.remove(key);
      if (!this.byAddr.has(key)) {
        this.byAddr.set(key, { roomId: env.roomId, uid: env.uid, ip: rinfo.address, port: rinfo.port, last: now });
        if (!this.byRoom.has(env.roomId)) this.byRoom.set(env.roomId, new Set());
        this.byRoom.get(env.roomId).add(key);
        this.stats.registered++;
      } else {
        this.byAddr.get(key).last = now;
      }
      return;
    }
    const from = this.byAddr.get(key);
    if (!from || from.roomId !== env.roomId || env.record.length === 0 || !this.membership(env.roomId, env.uid)) { this.stats.dropped++; return; }
    from.last = now;
    this.onRecord(env.roomId, from.uid, env.record);
    for (const k of this.byRoom.get(env.roomId)) {
      if (k === key) continue;
      const to = this.byAddr.get(k);
      this.socket.send(buf, to.port, to.ip);
      this.stats.forwarded++;
    }
  }

  remove(key) {
    const e = this.byAddr.get(key);
    if (!e) return;
    this.byAddr.delete(key);
    const set = this.byRoom.get(e.roomId);
    if (set) { set.delete(key); if (!set.size) this.byRoom.delete(e.roomId); }
  }

  dropMember(roomId, uid) {
    for (const k of [...(this.byRoom.get(roomId) || [])]) if (this.byAddr.get(k).uid === uid) this.remove(k);
  }

  dropRoom(roomId) {
    for (const k of [...(this.byRoom.get(roomId) || [])]) this.remove(k);
  }

  sweep() {
    const limit = Date.now() - this.idleMs;
    for (const [k, e] of [...this.byAddr]) if (e.last < limit) this.remove(k);
  }
}

module.exports = { Relay, parseEnvelope };
