'use strict';
// UDP relay of match records. A registration ({"u":uid,"r":room}) binds the sender's address
// to that uid's seat, accepted only for a human of the room whose TCP session comes from the
// same IP, and only while no other address holds the seat: the first address keeps it as long
// as its keep-alives come within the idle time, so another port on the same IP cannot take it
// over; a new address takes the seat once the old one has gone idle. A record
// ({"u":uid,"r":room,"x":"..."}) from a registered address is forwarded unchanged to every
// other registered address of the same room. Control records ("c") and out or revival records
// ("d" with state 0 or 1) go out only under a uid the sender drives (its own, or a robot when it
// is the room master): the other kinds stay allowed under any member's uid, since items report
// what they did to a struck character under that character's uid. Anything else is dropped.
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

// Records that only the client driving a character may send: its control state and its going
// out or coming back ("d" state 2, the throw, is sent by the can that struck it). The kind is
// the first character and the state is read as the clients read whole numbers.
function movesCharacter(record) {
  if (record[0] === 'c') return true;
  if (record[0] !== 'd') return false;
  const state = record.split('|')[1] || '';
  // What is no whole number in int range reads as 0, the going out.
  const n = /^\+?-?\d+$/.test(state) ? Number(state.replace(/^\+/, '')) : 0;
  return n === 0 || n === 1 || !(Math.abs(n) <= 2147483647);
}

class Relay {
  // membership(roomId, uid) -> {human, ip} | null; drives(roomId, senderUid, uid) -> whether the
  // sender moves that character; onRecord(roomId, senderUid, record) sees every record the relay
  // forwards (the room reads the item boxes opened from them).
  constructor({ membership, drives, onRecord = () => {}, idleMs = 10000, log = () => {} }) {
    this.membership = membership;
    this.drives = drives;
    this.onRecord = onRecord;
    this.idleMs = idleMs;
    this.log = log;
    this.byAddr = new Map();   // "ip|port" -> {roomId, uid, ip, port, last}
    this.byRoom = new Map();   // roomId -> Set of address keys
    this.stats = { forwarded: 0, dropped: 0, registered: 0, forged: 0 };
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
    if (movesCharacter(env.record) && !this.drives(env.roomId, from.uid, env.uid)) {
      if (this.stats.forged++ % 100 === 0) this.log(`relay: room ${env.roomId}: ${from.uid} sent ${env.record.slice(0, 40)} under ${env.uid}; dropped (${this.stats.forged} so far)`);
      this.stats.dropped++;
      return;
    }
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

module.exports = { Relay, parseEnvelope, movesCharacter };
