'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, PomeloClient, login } = require('./helpers');

// Small limits, so a test reaches them with a few dozen requests, and next to no refill, so
// the counts do not depend on time (the refill itself is a unit test).
const LIMITS = {
  TB_SESSION_REQUEST_BURST: '20',
  TB_SESSION_REQUESTS_PER_SECOND: '0.001',
  TB_ADDRESS_REQUEST_BURST: '50',
  TB_ADDRESS_REQUESTS_PER_SECOND: '0.001',
  TB_ADDRESS_ACCOUNT_BURST: '3',
  TB_ADDRESS_ACCOUNTS_PER_HOUR: '1',
  TB_LIMIT_PAUSE_MS: '100',
};
const LIMITED = -2;

let srv;
test.before(async () => { srv = await startServer({ env: LIMITS }); });
test.after(async () => { await srv.stop(); });

// Every client of a test gets its own loopback address, so tests do not share buckets.
const from = (address) => (device) => login('127.0.0.1', srv.port, device, { localAddress: address });
const count = (list, code) => list.filter((r) => r.code === code).length;
const info = (c) => c.request('city.cityHandler.getPlayerInfo', { uid: c.uid });

test('new accounts are limited per address; known devices and other addresses still log in', async () => {
  const gate = new PomeloClient({ localAddress: '127.0.0.2' });
  await gate.connect('127.0.0.1', srv.port);
  const ask = (device) => gate.request('gate.gateHandler.getEntryByDevice', { deviceInfo: device });
  const answers = [];
  for (let i = 0; i < 6; i++) answers.push(await ask(`dev-limit-new-${i}`));
  assert.deepEqual(answers.map((r) => r.code), [200, 200, 200, LIMITED, LIMITED, LIMITED]);
  assert.equal((await ask('dev-limit-new-0')).code, 200, 'a known device is no new account');
  gate.close();
  const other = await from('127.0.0.3')('dev-limit-new-4');
  assert.equal(other.info.code, 200, 'another address makes its own accounts');
  other.close();
});

test('a busy connection is answered LIMITED past its burst while another connection is served', async () => {
  const [busy, calm] = [await from('127.0.0.4')('dev-limit-busy'), await from('127.0.0.5')('dev-limit-calm')];
  const flood = Promise.all(Array.from({ length: 200 }, () => info(busy)));
  const meanwhile = await Promise.all(Array.from({ length: 10 }, () => info(calm)));
  const answers = await flood;
  assert.equal(count(meanwhile, 200), 10);
  // Two requests of the log-in chain came out of the same bucket.
  assert.deepEqual([count(answers, 200), count(answers, LIMITED)], [18, 182]);
  busy.close(); calm.close();
});

test('many connections from one address share its limit', async () => {
  const clients = [];
  for (let i = 0; i < 3; i++) clients.push(await from('127.0.0.6')(`dev-limit-shared-${i}`));
  // The log-ins took 6 of the address's 50 tokens at the connector; each session has 18 left.
  const answers = (await Promise.all(clients.map((c) => Promise.all(Array.from({ length: 18 }, () => info(c)))))).flat();
  assert.deepEqual([count(answers, 200), count(answers, LIMITED)], [44, 10]);
  const elsewhere = await from('127.0.0.7')('dev-limit-elsewhere');
  assert.equal((await info(elsewhere)).code, 200);
  for (const c of [...clients, elsewhere]) c.close();
});
