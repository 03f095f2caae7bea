'use strict';
// The analytics collector on its own HTTP port with a real SQLite database.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const Database = require('better-sqlite3');
const { Collector, MAX_BODY } = require('../lib/collector');

let dir;
let db;
let collector;
let port;
test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tb-collector-'));
  db = new Database(path.join(dir, 'accounts.sqlite'));
  collector = new Collector(db);
  port = await collector.listen(0, '127.0.0.1');
});
test.after(async () => {
  await collector.close();
  db.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

function post(body, { method = 'POST', url = '/events' } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) };
    const req = http.request({ host: '127.0.0.1', port, path: url, method, headers }, (res) => {
      let text = '';
      res.on('data', (c) => { text += c; });
      res.on('end', () => resolve({ status: res.statusCode, body: text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const KEY = '7f3c2a9e4b1d4c8e9a6f0b2d5e8c1a47';
function event(seq, extra = {}) {
  return { appKey: KEY, channel: 'local', device: 'dev-1', session: 's-1', seq, time: 1700000000000 + seq, name: 'SingleTime', params: { singleTime: 12.5 }, ...extra };
}
const count = () => db.prepare('SELECT COUNT(*) AS n FROM analytics_events').get().n;

test('a good batch is stored once, with the params in order and reals kept as reals', async () => {
  const body = `{"events":[${JSON.stringify(event(1))},{"appKey":"${KEY}","channel":"local","device":"dev-1","session":"s-1","seq":2,"time":1,"name":"EndInfo1","params":{"deadTimes":2,"actGhost":0,"actGhostTime":3.0,"droped":1}}]}`;
  assert.deepEqual(await post(body), { status: 200, body: '{"stored":2}' });
  assert.deepEqual(await post(body), { status: 200, body: '{"stored":0}' }, 'a batch sent again is stored once');
  const rows = collector.events();
  assert.deepEqual(rows.map((r) => [r.name, r.params]), [
    ['SingleTime', '{"singleTime":12.5}'],
    ['EndInfo1', '{"deadTimes":2,"actGhost":0,"actGhostTime":3.0,"droped":1}'],
  ]);
});

test('bad requests get an error and store nothing', async () => {
  const before = count();
  const bad = (extra) => JSON.stringify({ events: [event(10), event(11, extra)] });
  const cases = [
    ['not JSON', 'this is not json', 400],
    ['truncated JSON', '{"events":[', 400],
    ['a list, not an object', '[]', 400],
    ['no events member', '{"evts":[]}', 400],
    ['empty events', '{"events":[]}', 400],
    ['too many events', JSON.stringify({ events: Array.from({ length: 501 }, (_, i) => event(100 + i)) }), 400],
    ['missing name', bad({ name: undefined }), 400],
    ['name not a text', bad({ name: 5 }), 400],
    ['missing params', bad({ params: undefined }), 400],
    ['param not a number', bad({ params: { role: '1' } }), 400],
    ['nested param', bad({ params: { role: { a: 1 } } }), 400],
    ['app key not 32 hex digits', bad({ appKey: 'secret' }), 400],
    ['negative seq', bad({ seq: -1 }), 400],
    ['control character in the device', bad({ device: 'a\nb' }), 400],
    ['deep nesting', '['.repeat(100000), 400],
    ['huge body', JSON.stringify({ events: [event(20, { channel: 'x'.repeat(MAX_BODY) })] }), 413],
  ];
  for (const [what, body, status] of cases) {
    const r = await post(body);
    assert.equal(r.status, status, what);
  }
  assert.equal((await post(JSON.stringify({ events: [event(30)] }), { method: 'GET' })).status, 405);
  assert.equal((await post(JSON.stringify({ events: [event(31)] }), { url: '/other' })).status, 404);
  assert.equal(count(), before, 'nothing of a bad request is stored');
});
