'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, PomeloClient } = require('./helpers');

let srv;
test.before(async () => { srv = await startServer(); });
test.after(async () => { await srv.stop(); });

async function gate() {
  const g = new PomeloClient();
  await g.connect('127.0.0.1', srv.port);
  return g;
}

async function queryEntry(device) {
  const g = await gate();
  const e = await g.request('gate.gateHandler.getEntryByDevice', { deviceInfo: device });
  const q = await g.request('gate.gateHandler.queryEntry', { name: e.name, password: e.password });
  g.close();
  return { e, q };
}

async function connector(q, localAddress) {
  const c = new PomeloClient();
  await c.connect(q.host, Number(q.port), localAddress);
  return c;
}

test('getEntryByDevice answers all six members and the same account for the same device', async () => {
  const g = await gate();
  const a = await g.request('gate.gateHandler.getEntryByDevice', { deviceInfo: 'dev-six' });
  const b = await g.request('gate.gateHandler.getEntryByDevice', { deviceInfo: 'dev-six' });
  g.close();
  assert.equal(a.code, 200);
  for (const k of ['name', 'password', 'resServerHost', 'resServerPort', 'resPath', 'versionPaht']) assert.ok(a[k] !== undefined, k);
  assert.equal(a.resServerHost, '127.0.0.1');
  assert.equal(a.name, b.name);
  assert.notEqual(a.password, b.password, 'every log-in gets a fresh password');
});

test('a handshake brings the route dictionary exactly to the clients without the current one', async () => {
  const hello = async (port, dictVersion) => {
    const c = new PomeloClient({ dictVersion });
    const { sys } = await c.connect('127.0.0.1', port);
    c.close();
    return sys;
  };
  const { port: connectorPort } = (await queryEntry('dev-handshake')).q;
  for (const [server, port] of [['gate', srv.port], ['connector', Number(connectorPort)]]) {
    const full = await hello(port);
    assert.ok(full.dict && full.dict['gate.gateHandler.queryEntry'] && full.dictVersion, `${server}: the dictionary`);
    for (const [held, dictVersion, gets] of [
      ['the current one', full.dictVersion, false], ['none', undefined, true], ['an old one', 'old', true], ['the current one again', full.dictVersion, false],
    ]) {
      const sys = await hello(port, dictVersion);
      assert.equal(sys.heartbeat, full.heartbeat);
      assert.equal(sys.useDict, true);
      assert.deepEqual([sys.dict, sys.routeToCode, sys.codeToRoute], gets ? [full.dict, full.routeToCode, full.codeToRoute] : [undefined, undefined, undefined],
        `${server}, a client holding ${held}`);
    }
  }
});

test('the frontends keep a burst of waiting connections larger than Node\'s default backlog', async () => {
  const { execFileSync } = require('child_process');
  const cap = Number(require('fs').readFileSync('/proc/sys/net/core/somaxconn', 'utf8'));
  const { port: connectorPort } = (await queryEntry('dev-backlog')).q;
  for (const port of [srv.port, Number(connectorPort)]) {
    // For a listening socket, ss shows the backlog in the Send-Q column.
    const [, , backlog] = execFileSync('ss', ['-Hltn', `sport = :${port}`], { encoding: 'utf8' }).trim().split(/\s+/);
    assert.equal(Number(backlog), Math.min(require('../lib/settings').load({}).connectBacklog, cap), `port ${port}`);
  }
});

test('the full chain logs in and fills the account', async () => {
  const c = await srv.login('dev-chain');
  assert.match(c.uid, /^\d+$/);
  assert.equal(c.info.gold, 500);
  assert.ok(c.info.role.length >= 12 && c.info.role.every((r) => r.skin.length === 1), 'every role with its first skin');
  assert.equal(typeof c.info.useRole, 'number');
  assert.equal(typeof c.info.useSkin, 'number');
  c.close();
});

test('queryEntry refuses a wrong or reused password', async () => {
  const g = await gate();
  const e = await g.request('gate.gateHandler.getEntryByDevice', { deviceInfo: 'dev-pass' });
  assert.equal((await g.request('gate.gateHandler.queryEntry', { name: e.name, password: 'x' + e.password })).code, -101);
  assert.equal((await g.request('gate.gateHandler.queryEntry', { name: e.name, password: e.password })).code, 200);
  assert.equal((await g.request('gate.gateHandler.queryEntry', { name: e.name, password: e.password })).code, -101, 'one-time');
  g.close();
});

test('entry needs a live ticket for that uid from that address, once', async () => {
  const { q } = await queryEntry('dev-ticket');
  const other = await queryEntry('dev-ticket-other');

  // Another uid (whose ticket was issued to someone else) from a new connection: refused.
  const foreign = await connector(q);
  assert.equal((await foreign.request('connector.entryHandler.entry', { uid: String(Number(q.uid) + 1000) })).code, -102);
  // The right uid from another address: refused, and the ticket survives for its owner.
  const elsewhere = await connector(q, '127.0.0.2');
  assert.equal((await elsewhere.request('connector.entryHandler.entry', { uid: q.uid })).code, -102);
  elsewhere.close();

  const c = await connector(q);
  assert.deepEqual(await c.request('connector.entryHandler.entry', { uid: q.uid }), { code: 200, uid: q.uid });
  // Replaying the same ticket on a fresh connection: refused.
  const replay = await connector(q);
  assert.equal((await replay.request('connector.entryHandler.entry', { uid: q.uid })).code, -102);
  // The other account's ticket is untouched by all of that.
  assert.equal((await foreign.request('connector.entryHandler.entry', { uid: other.q.uid })).code, 200);
  for (const x of [c, replay, foreign]) x.close();
});

test('city routes need an entered session whose uid matches the body', async () => {
  const { q } = await queryEntry('dev-city');
  const c = await connector(q);
  assert.equal((await c.request('city.cityHandler.getPlayerInfo', { uid: q.uid })).code, -50, 'before entry');
  assert.equal((await c.request('room.roomHandler.getUnwantedRoomId', { uid: q.uid, mapId: '0' })).code, -50);
  await c.request('connector.entryHandler.entry', { uid: q.uid });
  const other = String(Number(q.uid) === 100001 ? 100002 : 100001);
  assert.equal((await c.request('city.cityHandler.getPlayerInfo', { uid: other })).code, -100, "someone else's account");
  c.close();
});

test('malformed members get -100 and change nothing', async () => {
  const c = await srv.login('dev-bad');
  const before = await c.request('city.cityHandler.getPlayerInfo', { uid: c.uid });
  const cases = [
    ['city.cityHandler.getPlayerInfo', {}],
    ['city.cityHandler.getPlayerInfo', { uid: 'abc' }],
    ['city.cityHandler.useSkin', { uid: c.uid, role: '0' }],
    ['city.cityHandler.useSkin', { uid: c.uid, role: 'x', skin: '101' }],
    ['city.cityHandler.buySkin', { uid: c.uid, skin: '1.5' }],
    ['city.cityHandler.buySkin', { uid: c.uid, skin: { a: 1 } }],
    ['room.roomHandler.getUnwantedRoomId', { uid: c.uid, mapId: '7' }],
    ['room.roomHandler.getUnwantedRoomId', { uid: c.uid }],
    ['room.roomHandler.roomAddPlayer', { uid: c.uid }],
    ['room.roomHandler.roomAddPlayer', { uid: c.uid, roomId: 'x1' }],
    ['room.roomHandler.ready', { uid: c.uid, roomId: [] }],
    ['room.roomHandler.pickUpGold', { uid: c.uid }],
  ];
  for (const [route, body] of cases) {
    const r = await c.request(route, body);
    assert.ok(r.code === -100, `${route} ${JSON.stringify(body)} answered ${JSON.stringify(r)}`);
  }
  const g = await gate();
  assert.equal((await g.request('gate.gateHandler.queryEntry', { name: 'Player1' })).code, -100);
  assert.equal((await g.request('gate.gateHandler.getEntryByDevice', {})).code, -100);
  assert.equal((await g.request('gate.gateHandler.getEntryByDevice', { deviceInfo: 'x'.repeat(500) })).code, -100);
  g.close();
  // A body that is not JSON at all reaches the handler as {}.
  const raw = await c.request('city.cityHandler.buySkin', 'not json');
  assert.equal(raw.code, -100);
  assert.deepEqual(await c.request('city.cityHandler.getPlayerInfo', { uid: c.uid }), before);
  c.close();
});

test('garbage on the wire never takes the server down', async () => {
  const { Package } = require('pomelo-protocol');
  const junk = [
    Buffer.from([4, 0, 0, 0]),                       // data package with an empty body
    Buffer.from([4, 0, 0, 1, 0]),                    // truncated message
    Buffer.from([9, 1, 2, 3, 4, 5]),                 // unknown package type
    Buffer.from('GET / HTTP/1.1\r\n\r\n'),
    Buffer.from(Package.encode(4, Buffer.from([0, 1, 5, 0x61, 0x2e, 0x62]))), // route "a.b"
  ];
  for (const bytes of junk) {
    const c = new PomeloClient({ timeoutMs: 1500 });
    await c.connect('127.0.0.1', srv.port).catch(() => {});
    try { c.writeRaw(bytes); } catch (_) { /* closed */ }
    // The same connection still answers a good request after a malformed package; other junk
    // has been dealt with once the server closes the connection.
    if (!c.closed && bytes[0] === 4) {
      const r = await c.request('gate.gateHandler.getEntryByDevice', { deviceInfo: 'dev-junk' }).catch(() => null);
      assert.ok(r && r.code === 200, `connection wedged after ${bytes.toString('hex')}`);
    } else if (!c.closed) {
      await new Promise((resolve) => { c.once('close', resolve); setTimeout(resolve, 2000).unref(); });
    }
    c.close();
  }
  const ok = await srv.login('dev-after-junk');
  assert.equal(ok.info.code, 200);
  ok.close();
});
