'use strict';
// The master's admin port on the local server: servers register only with their type's token,
// admin clients only with the password of the data folder's admin files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFile } = require('child_process');
const { startServer } = require('./helpers');

const PROBE = path.join(__dirname, '..', 'tools', 'admin-probe.js');
const MASTER_OFFSET = 5;

function probe(port, ...args) {
  return new Promise((resolve) => {
    execFile(process.execPath, [PROBE, '127.0.0.1', String(port), ...args], (err, stdout) => resolve({ code: err ? err.code : 0, stdout }));
  });
}

test('the master refuses monitors without their token and admins without the password, and the secrets stay private', async () => {
  const server = await startServer();
  try {
    const port = server.base + MASTER_OFFSET;
    const dir = path.join(server.data, 'admin');
    const tokens = JSON.parse(fs.readFileSync(path.join(dir, 'adminServer.json'), 'utf8'));
    const users = JSON.parse(fs.readFileSync(path.join(dir, 'adminUser.json'), 'utf8'));
    assert.deepEqual(tokens.map((t) => t.type).sort(), ['city', 'connector', 'gate', 'master', 'room']);
    assert.equal(new Set(tokens.map((t) => t.token)).size, tokens.length);
    for (const f of ['adminServer.json', 'adminUser.json']) assert.equal(fs.statSync(path.join(dir, f)).mode & 0o077, 0, f);
    const city = tokens.find((t) => t.type === 'city').token;
    const cases = [
      [['monitor', 'city', 'wrong'], 1],
      [['monitor', 'city', tokens.find((t) => t.type === 'gate').token], 1], // another type's token
      [['monitor', 'master', ''], 1],
      [['monitor', 'room', city.slice(0, -1)], 1],
      [['client', users[0].username, `${users[0].password}x`], 1],
      [['client', 'root', users[0].password], 1],
      [['client', users[0].username, users[0].password], 0],
    ];
    for (const [args, code] of cases) {
      const r = await probe(port, ...args);
      assert.equal(r.code, code, `${args.slice(0, 2).join(' ')}: ${r.stdout}`);
    }
    // A later start keeps the secrets it made.
    await server.restart();
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dir, 'adminServer.json'), 'utf8')), tokens);
    assert.equal((await probe(port, 'client', users[0].username, users[0].password)).code, 0);
  } finally {
    await server.stop();
  }
});
