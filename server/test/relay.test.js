'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, playToStart, udpSocket, envelope: env } = require('./helpers');
const { parseEnvelope } = require('../lib/relay');

let srv;
test.before(async () => { srv = await startServer({ env: { TB_MATCH_SECONDS: '30', TB_RELAY_IDLE_SECONDS: '1' } }); });
test.after(async () => { await srv.stop(); });

const udp = () => udpSocket();
// Everything a test opened is closed when it ends, passed or not.
function closer(t) { const list = []; t.after(() => { for (const x of list) x.close(); }); return (...xs) => { list.push(...xs); return xs; }; }
const send = (sock, buf) => sock.relay(buf, srv.udpPort);
let marks = 0;
// A record that must come through; what was sent before it has been handled once it arrives.
const mark = () => `c|${++marks}|||||||mark`;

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

test('the relay forwards only from registered addresses to the same room', async (t) => {
  const own = closer(t);
  // Two rooms: a, b and f share one, c plays alone in another.
  const [a, b, c, f] = own(...await Promise.all(['a', 'b', 'c', 'f'].map((x) => srv.login(`dev-relay-${x}`))));
  const { roomId, start } = await playToStart([a, b, f], '0');
  const other = await playToStart([c], '1');
  assert.notEqual(other.roomId, roomId);

  const [ua, ub, uc, uf, stranger] = own(...await Promise.all([udp(), udp(), udp(), udp(), udp()]));
  await send(ua, env(a.uid, roomId));
  await send(ub, env(b.uid, roomId));
  await send(uc, env(c.uid, other.roomId));
  // Registrations that must not count: a seat of another room, a robot, a uid not in the room.
  await send(stranger, env(c.uid, roomId));
  await send(stranger, env(start.robotUid[0], roomId));
  await send(stranger, env('424242', roomId));

  const rec = `c|3|.7|-.7||1.5||90|12.5`;
  await send(ua, env(a.uid, roomId, rec));
  await send(ua, env(start.robotUid[0], roomId, 'b|bom1|3.25'));          // a record about a robot, from the master
  await send(stranger, env(a.uid, roomId, 'c|1|||||||1'));                  // unregistered sender
  await send(ua, env(a.uid, other.roomId, 'c|2|||||||1'));                  // a registered sender naming another room
  await send(ua, env('424242', roomId, 'c|4|||||||1'));                      // a uid that is not in the room
  for (const junk of ['', 'x', '{"u":1}', '\u0000'.repeat(40), '{"u":' + a.uid + ',"r":' + roomId + ',"x":"a"b"}junk']) await send(ua, Buffer.from(junk, 'latin1'));
  await send(uc, env(c.uid, other.roomId, 'd|1|2|3|4'));
  const [endA, endB] = [mark(), mark()];
  await send(ua, env(a.uid, roomId, endA));
  await send(ub, env(b.uid, roomId, endB));
  await Promise.all([ub.until(endA), ua.until(endB)]);

  assert.deepEqual(ub.got, [rec, 'b|bom1|3.25', endA].map((x, i) => env(i === 1 ? start.robotUid[0] : a.uid, roomId, x).toString('latin1')));
  assert.deepEqual(ua.got, [env(b.uid, roomId, endB).toString('latin1')], 'nothing echoed to the sender, nothing from the other room');
  assert.deepEqual(uc.got, [], 'room c is alone');
  assert.deepEqual(stranger.got, []);

  // A member who leaves the room is dropped from the relay at once.
  assert.equal((await b.request('room.roomHandler.exitRoom', { uid: b.uid, roomId })).code, 200);
  await send(ub, env(b.uid, roomId));
  await send(ub, env(b.uid, roomId, 'c|5|||||||1'));
  const end = mark();
  await send(uf, env(f.uid, roomId));
  await send(uf, env(f.uid, roomId, end));
  await ua.until(end);
  assert.ok(!ua.got.some((g) => g.includes('c|5|')), 'the leaver reaches nobody');
});

test('a seat stays with its first address while that one is alive, then passes to a new one', async (t) => {
  const own = closer(t);
  const [d, e] = own(await srv.login('dev-relay-d'), await srv.login('dev-relay-e'));
  const { roomId } = await playToStart([d, e], '0');
  const [ud, ue, hijack] = own(...await Promise.all([udp(), udp(), udp()]));
  await send(ud, env(d.uid, roomId));
  await send(ue, env(e.uid, roomId));
  // Which of d's addresses gets e's next record.
  const heard = async () => {
    const m = mark();
    await send(ue, env(e.uid, roomId, m));
    return Promise.race([ud.until(m).then(() => 'first'), hijack.until(m).then(() => 'second')]);
  };
  assert.equal(await heard(), 'first');

  // Another port on the same IP asks for d's seat while d keeps it alive: refused every time.
  const idleMs = 1000;
  const keepAlive = setInterval(() => ud.send(env(d.uid, roomId), srv.udpPort, '127.0.0.1'), 300);
  const until = Date.now() + 2 * idleMs;
  let tries = 0;
  try {
    while (Date.now() < until) {
      await send(hijack, env(d.uid, roomId));
      await send(hijack, env(d.uid, roomId, 'c|6|||||||hijack'));
      assert.equal(await heard(), 'first', `hijack attempt ${++tries}`);
    }
  } finally {
    clearInterval(keepAlive);
  }
  assert.ok(!ue.got.some((g) => g.includes('hijack')), "the hijacker's records reach nobody");

  // Once d's first address is silent past the idle time, a new address takes the seat.
  let who = 'first';
  const deadline = Date.now() + 5 * idleMs;
  while (who === 'first' && Date.now() < deadline) {
    await send(hijack, env(d.uid, roomId));
    who = await heard();
  }
  assert.equal(who, 'second');
  const m = mark();
  await send(hijack, env(d.uid, roomId, m));
  await ue.until(m);
  const gotBefore = ud.got.length;
  await heard();
  assert.equal(ud.got.length, gotBefore, 'the old address hears nothing more');
});

test('control and out records go out only under a character the sender drives', async (t) => {
  const own = closer(t);
  const [a, b, f] = own(...await Promise.all(['g', 'h', 'i'].map((x) => srv.login(`dev-relay-${x}`))));
  const { roomId, start } = await playToStart([a, b, f], '0');
  assert.equal(start.masterUid, a.uid);
  const robot = start.robotUid[0];
  const [ua, ub, uf] = own(...await Promise.all([udp(), udp(), udp()]));
  for (const [s, c] of [[ua, a], [ub, b], [uf, f]]) await send(s, env(c.uid, roomId));
  // [sender socket, uid the record goes under, record, forwarded]
  const cases = [
    [ub, a.uid, 'c|0|0|0|0|33.3|33.3|0|99999999', false],
    [ub, a.uid, 'cX|0|0|0|0|33.3|33.3|0|99999999', false],
    [ub, robot, 'c|0|0|0|0|33.3|33.3|0|99999999', false],
    [ub, a.uid, 'd|0|0|0|99999999', false],
    [ub, a.uid, 'd|1|0|0|99999999', false],
    [ub, a.uid, 'd|+1|0|0|99999999', false],
    [ub, a.uid, 'd|x|0|0|99999999', false],
    [ub, a.uid, 'd|99999999999|0|0|1', false],
    [ub, a.uid, 'd|2|1|0|5', true],                       // thrown by a can b used
    [ub, a.uid, 'f|8|0|1|0|0|' + b.uid + '|hit||5', true], // hit by b's item
    [ub, a.uid, 'e|77|1||0|5', true],
    [ub, b.uid, 'c|1|1|0||1|2|90|5', true],
    [ua, robot, 'c|1|1|0||1|2|90|5', true],                // the master drives the robots
    [ua, robot, 'd|0|||5', true],
  ];
  for (const [s, uid, rec] of cases) await send(s, env(uid, roomId, rec));
  const m = mark();
  await send(ua, env(a.uid, roomId, m));
  await uf.until(m);
  const heard = uf.got.map((g) => g);
  for (const [, uid, rec, forwarded] of cases) {
    assert.equal(heard.includes(env(uid, roomId, rec).toString('latin1')), forwarded, `${uid} ${rec}`);
  }
});
