'use strict';
require('../lib/node-compat'); // before pomelo-rpc is loaded: its links batch
require('../lib/log-files');
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { ROOT, run, testPortBase, checkPorts } = require('./helpers');
const contentLib = require('../lib/content');
const { parse, OrderedObject, Real } = require('../lib/ordered-json');
const { TicketStore, LoginStore } = require('../lib/tickets');
const { TokenBuckets } = require('../lib/limits');
const { RoomService } = require('../lib/rooms');
const script = require('../lib/match-script');
const RollingFileStream = require('log4js/lib/streams/RollingFileStream');
const mqttAcceptor = require('pomelo-rpc/lib/rpc-server/acceptors/mqtt-acceptor');
const mqttMailbox = require('pomelo-rpc/lib/rpc-client/mailboxes/mqtt-mailbox');

const CONTENT = path.join(ROOT, 'content');
const content = contentLib.load(CONTENT);

// A copy of the content files the server reads, to break on purpose.
function contentCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tbcontent-'));
  for (const p of ['StreamingAssets/Config', 'Resources/DynamicLoad/Map', 'Resources/DynamicLoad/Scene_Object', 'maps.json']) {
    fs.cpSync(path.join(CONTENT, p), path.join(dir, p), { recursive: true });
  }
  return dir;
}
const editJson = (file, fn) => { const d = JSON.parse(fs.readFileSync(file, 'utf8')); fn(d); fs.writeFileSync(file, JSON.stringify(d)); };

test('the ordered reader keeps member order and tells reals from integers', () => {
  const v = parse('{"2": 1, "1": 1.0, "b": [2e3, "x", null]}');
  assert.ok(v instanceof OrderedObject);
  assert.deepEqual(v.entries.map(([k]) => k), ['2', '1', 'b']);
  assert.ok(v.get('1') instanceof Real);
  assert.ok(v.get('b')[0] instanceof Real);
  assert.equal(v.get('2'), 1);
  for (const bad of ['{"a":1,}', '[1 2]', '{"a"}', '"open', '{} x']) assert.throws(() => parse(bad), /offset/, bad);
});

test('the content check refuses duplicate skin ids and missing error codes', () => {
  const cases = [
    ['a skin id used by two roles', (dir) => editJson(path.join(dir, 'StreamingAssets/Config/SkinConfig.json'), (d) => {
      const roles = Object.values(d).find(Array.isArray);
      const firstKey = (o) => Object.keys(o)[1];
      roles[1][firstKey(roles[1])] = roles[0][firstKey(roles[0])];
    }), /skin id \d+ is used by role 0 and role 1/],
    ['an error code the server answers is missing', (dir) => editJson(path.join(dir, 'StreamingAssets/Config/ErrorInfo.json'), (d) => {
      const arr = Object.values(d).find(Array.isArray);
      const i = arr.findIndex((e) => Object.values(e)[0] === -303);
      arr.splice(i, 1);
    }), /lacks the server's result code\(s\) -303/],
    ['a skin id that is not an integer', (dir) => editJson(path.join(dir, 'StreamingAssets/Config/SkinConfig.json'), (d) => {
      const roles = Object.values(d).find(Array.isArray);
      roles[0][Object.keys(roles[0])[1]] = 'x';
    }), /skin id\) is not an integer/],
    ['no map for whale rooms', (dir) => editJson(path.join(dir, 'maps.json'), (d) => { for (const m of d.maps) m.roomTypes = [0]; }), /no usable map for room type 1/],
    ['a broken table file', (dir) => fs.writeFileSync(path.join(dir, 'StreamingAssets/Config/ErrorInfo.json'), '{"Errors": ['), /ErrorInfo\.json/],
  ];
  for (const [name, breakIt, msg] of cases) {
    const dir = contentCopy();
    assert.doesNotThrow(() => contentLib.load(dir), name + ' (unbroken copy)');
    breakIt(dir);
    assert.throws(() => contentLib.load(dir), msg, name);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the server refuses to start on bad content and says why', async () => {
  const dir = contentCopy();
  editJson(path.join(dir, 'StreamingAssets/Config/ErrorInfo.json'), (d) => { Object.values(d).find(Array.isArray).length = 3; });
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tbserver-'));
  const base = await checkPorts(testPortBase(1));
  await assert.rejects(run(['start', '--port-base', String(base), '--data', data], { TB_CONTENT_DIR: dir }),
    (e) => /refuses to start: ErrorInfo\.json lacks/.test(e.stderr));
  assert.deepEqual(fs.readdirSync(path.join(data, 'run')), [], 'nothing left running');
  for (const d of [dir, data]) fs.rmSync(d, { recursive: true, force: true });
});

test('tickets are one-time, bound to the address and the first connection presenting them, and short-lived', () => {
  let now = 1000;
  const t = new TicketStore(10000, () => now);
  t.issue('100001', '::ffff:127.0.0.1');
  assert.equal(t.claim('100002', '127.0.0.1', 1), false);
  assert.equal(t.claim('100001', '10.0.0.9', 2), false, 'another address');
  assert.equal(t.claim('100001', '127.0.0.1', 3), true, 'the first connection from its address');
  assert.equal(t.claim('100001', '127.0.0.1', 4), false, 'a second connection from the same address');
  assert.equal(t.claim('100001', '127.0.0.1', 3), true, 'the holder again, until it spends it');
  t.spend('100001');
  assert.equal(t.claim('100001', '127.0.0.1', 3), false, 'spent');
  t.issue('100001', '127.0.0.1');
  assert.equal(t.claim('100001', '127.0.0.1', 4), true, 'a new ticket is free again');
  t.issue('100001', '127.0.0.1');
  now += 10001;
  assert.equal(t.claim('100001', '127.0.0.1', 4), false, 'expired');
  const l = new LoginStore(1000, () => now);
  const pw = l.issue('Player1', '100001');
  assert.equal(l.check('Player1', pw + 'x'), null);
  assert.equal(l.check('Player1', pw), '100001');
  assert.equal(l.check('Player1', pw), null);
  assert.ok(!JSON.stringify([...l.map.values()]).includes(pw), 'kept only as a hash');
});

test('token buckets refill at their rate up to their burst and forget full buckets', () => {
  let now = 0;
  const b = new TokenBuckets(2, 3, () => now); // 2 a second, 3 at most
  const takes = (key, n) => Array.from({ length: n }, () => b.take(key)).filter(Boolean).length;
  assert.equal(takes('x', 5), 3, 'the burst');
  assert.equal(takes('y', 1), 1, 'keys are apart');
  now += 499;
  assert.equal(takes('x', 1), 0, 'not yet one token back');
  now += 1;
  assert.equal(takes('x', 2), 1);
  b.give('x');
  assert.equal(takes('x', 2), 1, 'a token given back');
  now += 60000;
  assert.equal(takes('x', 5), 3, 'refilled to the burst only');
  now += 60000;
  b.take('z');
  assert.deepEqual([...b.map.keys()], ['z'], 'full buckets are forgotten');
});

test('rpc calls made in one turn share one packet each way and are answered one by one, in order', async () => {
  // A real pomelo-rpc acceptor and mailbox on a loopback link; call "boom" throws in the service.
  const acceptor = mqttAcceptor.create({}, (tracer, msg, cb) => {
    if (msg.method === 'boom') throw new Error('boom');
    cb(null, msg.args[0] * 10);
  });
  acceptor.listen(0);
  await new Promise((resolve) => acceptor.server.once('listening', resolve));
  const mailbox = mqttMailbox.create({ id: 'peer', host: '127.0.0.1', port: acceptor.server.address().port }, { context: { serverId: 'test' }, timeout: 2000 });
  try {
    await new Promise((resolve) => mailbox.connect(null, resolve));
    // The mailbox is connected once it has sent its MQTT connect; the acceptor takes it a little later.
    for (const until = Date.now() + 5000; !Object.keys(acceptor.sockets).length && Date.now() < until;) await new Promise((r) => setTimeout(r, 5));
    // The topics of the MQTT packets each end receives.
    const packets = (socket) => { const seen = []; socket.on('data', (p) => { if (p.cmd === 'publish') seen.push(p.topic); }); return seen; };
    const answers = packets(mailbox.socket);
    const calls = packets(Object.values(acceptor.sockets)[0]);
    for (const { methods, wire } of [
      { methods: ['a', 'b', 'boom', 'c', 'd'], wire: ['rpc batch'] },
      { methods: ['a'], wire: ['rpc'] }, // alone, a message goes as it is
    ]) {
      answers.length = 0;
      calls.length = 0;
      const order = [];
      const results = await Promise.all(methods.map((method, i) => new Promise((resolve) => {
        mailbox.send(null, { service: 's', method, args: [i] }, null, (tracer, err, resp) => { order.push(i); resolve(err || resp); });
      })));
      methods.forEach((m, i) => {
        if (m === 'boom') assert.match(results[i][0].stack, /^Error: boom/, 'the failed call gets its error');
        else assert.deepEqual(results[i], [null, i * 10]);
      });
      assert.deepEqual(order, methods.map((_, i) => i), 'answered in the order of the calls');
      assert.deepEqual(calls, wire, 'the calls on the wire');
      assert.deepEqual(answers, wire, 'the answers on the wire');
    }
  } finally {
    mailbox.close();
    clearInterval(mailbox.keepaliveTimer); // its close leaves the keep-alive running
    acceptor.close();
  }
});

test('log lines logged together reach the file in order and in few writes, and the file still rolls', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tblogs-'));
  const file = path.join(dir, 'server.log');
  const write = fs.write;
  let writes = 0;
  fs.write = function (...args) { writes++; return write.apply(this, args); };
  try {
    const log = new RollingFileStream(file, 20000, 3);
    const lines = Array.from({ length: 1000 }, (_, i) => `[INFO] line ${i} of a burst\n`); // about 27 kB
    for (const [i, line] of lines.entries()) {
      // In ten turns of the event loop; the last lines once the others are written, past the size.
      if (i === 900) await new Promise((resolve) => log.write('', resolve));
      log.write(line, 'utf8');
      if (i % 100 === 99) await new Promise(setImmediate);
    }
    await new Promise((resolve) => log.end(resolve));
    const files = [`${file}.3`, `${file}.2`, `${file}.1`, file].filter((f) => fs.existsSync(f));
    assert.ok(files.length >= 2, 'the file rolled');
    assert.equal(files.map((f) => fs.readFileSync(f, 'utf8')).join(''), lines.join(''), 'every line once, in order, across the rolled files and the new one');
    assert.ok(writes <= 40, `${writes} writes for ${lines.length} lines`);
  } finally {
    fs.write = write;
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('every arena event names something the map holds, in the fields the client reads', () => {
  for (const map of content.maps) {
    const tiles = new Set(map.tiles.map((t) => t.name));
    const wps = new Set(map.waypoints.map((w) => w.name));
    const evs = script.build(map, 120, () => 0.37);
    const kinds = new Set(evs.map((e) => e.entry[0]));
    assert.deepEqual([...kinds].sort(), map.bombs.length ? ['0', '1', '2', '3', '4', '5'] : ['0', '1', '3', '4', '5']);
    for (const { at, entry } of evs) {
      assert.ok(at >= 0 && at < 120);
      const f = entry.split(',');
      const num = (x) => /^-?\d+(\.\d+)?$/.test(x);
      switch (f[0]) {
        case '0': assert.ok(f.slice(2).every((p) => Number(p) < map.items), entry); break;
        case '1': assert.ok(map.goldGroups.some((g) => g.name === f[1]) && num(f[2]), entry); break;
        case '2': assert.ok(map.bombs.includes(f[4]) && num(f[2]) && num(f[3]), entry); break;
        case '3': assert.ok(tiles.has(f[1]) && /^[0-3]$/.test(f[2]) && num(f[3]), entry); break;
        case '4': assert.ok(tiles.has(f[1]) && (f[2] === '' || f[2] === map.baseTile || map.replacements.includes(f[2])) && /^[01]$/.test(f[3]), entry); break;
        case '5': assert.ok(tiles.has(f[1]) && num(f[2]) && /^[34]$/.test(f[3]) && num(f[4]) && f.slice(5).every((w) => wps.has(w)), entry); break;
        default: assert.fail(entry);
      }
    }
  }
  assert.equal(contentLib.goldKey(12.7, 3.2), 3 + 10000 * 12);
  assert.equal(contentLib.goldKey(-4.5, -2), -2 - 40000);
});

// The room service on its own, with a recording push and a fixed random source.
function service(settings = {}) {
  const pushes = [];
  const credited = [];
  const svc = new RoomService({
    serverIndex: 1,
    settings: { goldTarget: 20, matchSeconds: 60, countdownSeconds: 0, loadTimeoutSeconds: 60, pingSeconds: 60, uniteGoldSeconds: 60, roomIdleSeconds: 60, endLingerSeconds: 60, ...settings },
    content,
    relayAddress: { host: '127.0.0.1', port: 1 },
    push: (targets, route, body) => pushes.push({ to: targets.map((t) => t.uid), route, body }),
    getProfile: async (uid) => ({ uid, name: 'P' + uid, gold: 0, useRole: 0, useSkin: content.roles[0][0].id, owned: [content.roles[0][0].id] }),
    credit: async (list) => { credited.push(...list); },
    rng: () => 0,
  });
  return { svc, pushes, credited };
}

async function startedRoom(svc, uids, type) {
  const ctx = (uid) => ({ uid, sid: 'c1', conn: 'c1:' + uid, ip: '127.0.0.1' });
  const { roomId } = svc.getUnwantedRoomId(ctx(uids[0]), { uid: uids[0], mapId: String(type) });
  for (const u of uids) await svc.roomAddPlayer(ctx(u), { uid: u, roomId, useSkinId: '0', robot: '0' });
  for (const u of uids) svc.ready(ctx(u), { uid: u, roomId });
  const room = svc.rooms.get(roomId);
  for (const m of [...room.members.values()]) svc.loadOver(ctx(m.human ? m.uid : uids[0]), { uid: m.uid, roomId });
  assert.equal(room.state, 'running');
  return { room, ctx, roomId };
}

test('a player reaching the gold target ends the match at once and is credited', async () => {
  const { svc, pushes, credited } = service();
  const { room, ctx, roomId } = await startedRoom(svc, ['100001'], 1);
  assert.equal(svc.pickUpGold(ctx('100001'), { uid: '100001', roomId, gold: '10', goldUid: '1000011' }).code, -300, 'no item coin before a box');
  svc.broadcast(room, '0,0,3');
  assert.equal(svc.pickUpBox(ctx('100001'), { uid: '100001', roomId, boxId: '3' }).code, 200);
  for (const n of ['1', '2']) {
    assert.equal(svc.pickUpGold(ctx('100001'), { uid: '100001', roomId, gold: '10', goldUid: '100001' + n }).code, 200);
  }
  assert.equal(svc.pickUpGold(ctx('100001'), { uid: '100001', roomId, gold: '10', goldUid: '1000012' }).code, -300, 'an item coin pays once');
  await new Promise((r) => setImmediate(r));
  assert.equal(room.state, 'ended');
  const end = pushes.find((p) => p.route === 'onGameEnd');
  assert.equal(end.body.playerList[0].uid, '100001');
  assert.equal(end.body.playerList[0].gold, 20);
  assert.deepEqual(credited, [{ uid: '100001', gold: 20 }]);
  svc.close();
});

test('the end goes out once the gold is stored, and also when storing fails', async () => {
  for (const fails of [false, true]) {
    const { svc, pushes } = service();
    let store;
    const stored = [];
    svc.credit = (list) => new Promise((resolve, reject) => { store = () => { stored.push(...list); if (fails) reject(new Error('disk full')); else resolve(); }; });
    const { room } = await startedRoom(svc, ['100001', '100002'], 1);
    for (const m of room.members.values()) m.gold = m.uid === '100001' ? 30 : 0;
    const ended = svc.end(room, 'time');
    await new Promise((r) => setImmediate(r));
    assert.equal(room.state, 'ended');
    assert.ok(!pushes.some((p) => p.route === 'onGameEnd'), 'nothing told before the credit is stored');
    store();
    await ended;
    assert.deepEqual(stored, [{ uid: '100001', gold: 30 }]);
    const ends = pushes.filter((p) => p.route === 'onGameEnd');
    assert.equal(ends.length, 1, `fails ${fails}`);
    assert.deepEqual(ends[0].body.playerList[0], { uid: '100001', gold: 30 });
    svc.close();
  }
});

test('a room master leaving mid-match hands the robots to the next human and tells the room', async () => {
  const { svc, pushes } = service();
  const { room } = await startedRoom(svc, ['100001', '100002', '100003'], 0);
  const robots = [...room.members.values()].filter((m) => !m.human).map((m) => m.uid);
  assert.equal(robots.length, 3);
  svc.leave('100002', 'c1:100002');
  assert.ok(!pushes.some((p) => p.route === 'onChangeMaster'), 'another player leaving changes no master');
  svc.leave('100001', 'c1:100001');
  assert.equal(room.master, '100003');
  assert.deepEqual(pushes.filter((p) => p.route === 'onChangeMaster'), [{ to: ['100003'], route: 'onChangeMaster', body: { masterUid: '100003', robotUid: robots } }]);
  assert.ok(svc.drives(room, '100003', robots[0]) && !svc.drives(room, '100001', robots[0]));
  svc.close();
});

test('a leaving ghost passes the ghost on; the last human leaving closes the room', async () => {
  const { svc, pushes } = service();
  const { room, roomId } = await startedRoom(svc, ['100001', '100002'], 0);
  assert.equal(room.ghost, '100001');
  svc.leave('100001', 'c1:someone-else');
  assert.ok(room.members.has('100001'), 'a stale connection closing changes nothing');
  svc.leave('100001', 'c1:100001');
  assert.deepEqual(pushes.filter((p) => p.route === 'onExchangeGhost').map((p) => [p.to, p.body.uid]), [[['100002'], '100002']]);
  assert.equal(room.master, '100002', 'the robots follow the remaining human');
  assert.equal(room.state, 'running');
  svc.leave('100002');
  assert.equal(svc.rooms.has(roomId), false);
  svc.close();
});
