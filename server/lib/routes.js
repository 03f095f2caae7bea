'use strict';
// Which server of a type gets a request or an rpc call.
//  - room: a room id carries the index of its room server (index * 1000000 + n); requests
//    without one (getUnwantedRoomId) go by the caller's uid, spreading players over the servers.
//  - city: one server owns the account database; with several, accounts would be split by uid.
const crypto = require('crypto');

// By id, so every server picks the same one for a uid whatever order it learnt the others in.
function pickByUid(list, uid) {
  const h = crypto.createHash('md5').update(String(uid || '')).digest().readUInt32BE(0);
  return list.slice().sort((a, b) => (a.id < b.id ? -1 : 1))[h % list.length];
}

function roomIdOf(session, msg) {
  if (session && typeof session.roomId === 'string') return session.roomId; // routeParam of our own rpc calls
  const fwd = msg && msg.args && msg.args[0];
  const body = fwd && fwd.body;
  if (body && typeof body === 'object' && (typeof body.roomId === 'string' || typeof body.roomId === 'number')) return String(body.roomId);
  if (session && typeof session.get === 'function' && session.get('roomId')) return String(session.get('roomId'));
  return null;
}

function room(session, msg, app, cb) {
  const list = app.getServersByType('room');
  if (!list || !list.length) return cb(new Error('no room server'));
  const roomId = roomIdOf(session, msg);
  if (roomId && /^\d{7,12}$/.test(roomId)) {
    const index = Math.floor(Number(roomId) / 1000000);
    const s = list.find((x) => Number(x.index) === index);
    if (s) return cb(null, s.id);
  }
  const uid = session && session.uid;
  return cb(null, pickByUid(list, uid).id);
}

function city(session, msg, app, cb) {
  const list = app.getServersByType('city');
  if (!list || !list.length) return cb(new Error('no city server'));
  const sorted = list.slice().sort((a, b) => (a.id < b.id ? -1 : 1));
  return cb(null, sorted[0].id);
}

module.exports = { room, city, pickByUid };
