'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const dgram = require('dgram');
const { startServer, playToStart, sleep } = require('./helpers');
const { parseEnvelope } = require('../lib/relay');

let srv;
test.before(async () => { srv = await startServer({ env: { TB_MATCH_SECONDS: '30', TB_RELAY_IDLE_SECONDS: '1' } }); });
test.after(async () => { await srv.stop(); });

function udp(address = '127.0.0.1') {
  return new Promise((resolve) => {
    const s = dgram.createSocket('udp4');
    s.got = [];
    s.on('message', (m) => s.got.push(m.toString('latin1')));
    s.bind(0, address, () => resolve(s));
  });
}
const env = (u, r, x) => Buffer.from(x === undefined ? `{"u":${u},"r":${r}}` : `{"u":${u},"r":${r},"x":"${x}"}`, 'latin1');

test('envelopes are read strictly', () => {
  const cases = [
    ['{"u":7,"r":3}', { uid: '7', roomId: '3', record: null }],
    ['{"u":7,"r":3,"x":"b|bom1|3.25"}', { uid: '7', roomId: '3', record: 'b|bom1|3.25' }],
    ['{"u":7,"r":3,"x":""}', { uid: '7', roomId: '3', record: '' }],
    ['{"u":"7","r":3}', null],
    ['{"u":7,"r":3', null],
    ['{"u":7,"r":3,"x":"a"} ', null],
    ['{"u":7;drop,"r":3}', null],
    ['0123456789', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseEnvelope(Buffer.from(text)), want, text);
  assert.equal(parseEnvelope(Buffer.from('{"u":7,"r":3,"x":"' + 'a'.repeat(3000) + '"}')), null, 'oversized');
  assert.equal(parseEnvelope(Buffer.from([0x7b, 0xff, 0xfe, 0, 1, 2, 3, 4, 5, 6, 7, 8])), null);
});

test('the relay forwards only from registered addresses to the same room', async () => {
  // Two rooms: a and b share one, c plays alone in another.
  const a = await srv.login('dev-relay-a');
  const b = await srv.login('dev-relay-b');
  const c = await srv.login('dev-relay-c');
  const { roomId, start } = await playToStart([a, b], '0');
  const other = await playToStart([c], '1');
  assert.notEqual(other.roomId, roomId);

  const [ua, ub, uc, stranger] = await Promise.all([udp(), udp(), udp(), udp()]);
  const relay = (sock, buf) => sock.send(buf, srv.udpPort, '127.0.0.1');
  relay(ua, env(a.uid, roomId));
  relay(ub, env(b.uid, roomId));
  relay(uc, env(c.uid, other.roomId));
  // Registrations that must not count: a seat of another room, a robot, a uid not in the room.
  relay(stranger, env(c.uid, roomId));
  relay(stranger, env(start.robotUid[0], roomId));
  relay(stranger, env('424242', roomId));
  await sleep(150);

  const rec = `c|3|.7|-.7||1.5||90|12.5`;
  relay(ua, env(a.uid, roomId, rec));
  relay(ua, env(start.robotUid[0], roomId, 'b|bom1|3.25'));          // a record about a robot, from the master
  relay(stranger, env(a.uid, roomId, 'c|1|||||||1'));                  // unregistered sender
  relay(ua, env(a.uid, other.roomId, 'c|2|||||||1'));                  // a registered sender naming another room
  relay(ua, env('424242', roomId, 'c|4|||||||1'));                      // a uid that is not in the room
  for (const junk of ['', 'x', '{"u":1}', '\u0000'.repeat(40), '{"u":' + a.uid + ',"r":' + roomId + ',"x":"a"b"}junk']) relay(ua, Buffer.from(junk, 'latin1'));
  relay(uc, env(c.uid, other.roomId, 'd|1|2|3|4'));
  await sleep(200);

  assert.deepEqual(ub.got, [env(a.uid, roomId, rec).toString('latin1'), env(start.robotUid[0], roomId, 'b|bom1|3.25').toString('latin1')]);
  assert.deepEqual(ua.got, [], 'nothing echoed to the sender, nothing from the other room');
  assert.deepEqual(uc.got, [], 'room c is alone');
  assert.deepEqual(stranger.got, []);

  // A member who leaves the room is dropped from the relay at once.
  assert.equal((await b.request('room.roomHandler.exitRoom', { uid: b.uid, roomId })).code, 200);
  relay(ub, env(b.uid, roomId));
  relay(ub, env(b.uid, roomId, 'c|5|||||||1'));
  await sleep(150);
  assert.equal(ua.got.length, 0);

  // Silence for longer than the idle limit drops a registration; keep-alives keep one.
  const d = await srv.login('dev-relay-d');
  const e = await srv.login('dev-relay-e');
  const fresh = await playToStart([d, e], '0');
  const [ud, ue, ud2] = await Promise.all([udp(), udp(), udp()]);
  relay(ud, env(d.uid, fresh.roomId));
  relay(ue, env(e.uid, fresh.roomId));
  await sleep(100);
  relay(ud, env(d.uid, fresh.roomId, 'c|6|||||||1'));
  await sleep(100);
  assert.equal(ue.got.length, 1);
  for (let i = 0; i < 5; i++) { relay(ud, env(d.uid, fresh.roomId)); await sleep(400); }
  relay(ud, env(d.uid, fresh.roomId, 'c|7|||||||1'));
  relay(ue, env(e.uid, fresh.roomId, 'c|8|||||||1'));
  await sleep(150);
  assert.equal(ue.got.length, 1, 'the silent seat was dropped');
  assert.equal(ud.got.length, 0, 'and can no longer send');
  relay(ue, env(e.uid, fresh.roomId));
  await sleep(100);
  relay(ud, env(d.uid, fresh.roomId, 'c|9|||||||1'));
  await sleep(100);
  assert.equal(ue.got.length, 2, 'a new registration works again');
  // The same seat from a new address replaces the old address.
  relay(ud2, env(d.uid, fresh.roomId));
  await sleep(100);
  relay(ud, env(d.uid, fresh.roomId, 'c|10|||||||1'));
  await sleep(100);
  assert.equal(ue.got.length, 2);
  for (const s of [ud, ue, ud2]) s.close();
  for (const x of [d, e]) x.close();
  for (const s of [ua, ub, uc, stranger]) s.close();
  for (const x of [a, b, c]) x.close();
});
