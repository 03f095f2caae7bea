'use strict';
// The resource server and scripts/server publish: versions chained newest to oldest, files
// served as published, and no query reaching outside the resources folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawnSync } = require('child_process');
const { createServer, resourcesDir } = require('../lib/resources');

const PUBLISH = path.join(__dirname, '..', 'tools', 'publish.js');
let dir;
let server;
let port;
test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tb-resources-'));
  server = createServer(resourcesDir(dir), { versionPath: 'version', resPath: 'res' });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  port = server.address().port;
});
test.after(() => {
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

function get(target) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: target }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
    }).on('error', reject);
  });
}

function publish(files, ...args) {
  const src = fs.mkdtempSync(path.join(dir, 'src-'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(src, name), text);
  return spawnSync(process.execPath, [PUBLISH, src, '--data', dir, ...args], { encoding: 'utf8' });
}

const versionFile = (v) => get(`/res?path=vertion/&name=${v}.xml`);

test('nothing published: the version is not found', async () => {
  assert.equal((await get('/version')).status, 404);
});

test('two publishes make a chain the updater can walk, each version serving its own files', async () => {
  assert.equal(publish({ 'a.txt': 'A1', 'b.txt': 'B1' }).status, 0);
  const second = publish({ 'a.txt': 'A2 newer' });
  assert.equal(second.status, 0, second.stderr);
  assert.match(second.stdout, /published 1\.0\.2 \(1 files, after 1\.0\.1\)/);

  assert.deepEqual(await get('/version'), { status: 200, body: '1.0.2' });
  const newest = await versionFile('1.0.2');
  assert.match(newest.body, /<lastv>1\.0\.1<\/lastv>/);
  assert.match(newest.body, /<file><path>1\.0\.2\/a\.txt<\/path><md5>[0-9a-f]{32}<\/md5><size>8<\/size><\/file>/);
  assert.match((await versionFile('1.0.1')).body, /<lastv>0\.0\.0<\/lastv>[\s\S]*1\.0\.1\/b\.txt/);
  assert.deepEqual(await get('/res?path=1.0.2/&name=a.txt'), { status: 200, body: 'A2 newer' });
  assert.deepEqual(await get('/res?path=1.0.1/&name=a.txt'), { status: 200, body: 'A1' });
  assert.equal((await get('/res?path=1.0.2/&name=b.txt')).status, 404);
});

test('queries naming anything but a version folder and a plain name are refused', async () => {
  fs.writeFileSync(path.join(dir, 'secret.txt'), 'no');
  for (const q of ['path=../&name=secret.txt', 'path=1.0.1/&name=../../secret.txt', 'path=1.0.1/../..&name=secret.txt',
    'path=/etc/&name=passwd', 'path=1.0.1/&name=.hidden', 'path=vertion/&name=']) {
    const r = await get(`/res?${q}`);
    assert.equal(r.status, 400, q);
  }
  assert.equal((await get('/other')).status, 404);
});

test('publish refuses versions that are not newer, bad names and empty folders, changing nothing', async () => {
  const before = fs.readFileSync(path.join(resourcesDir(dir), 'version'), 'utf8');
  for (const [files, args, why] of [
    [{ 'c.txt': 'C' }, ['--version', '1.0.2'], /not newer/],
    [{ 'c.txt': 'C' }, ['--version', '1.x.3'], /bad version/],
    [{ 'bad name.txt': 'C' }, [], /cannot store/],
    [{}, [], /no files/],
  ]) {
    const r = publish(files, ...args);
    assert.notEqual(r.status, 0);
    assert.match(r.stderr, why);
  }
  assert.equal(fs.readFileSync(path.join(resourcesDir(dir), 'version'), 'utf8'), before);
});
