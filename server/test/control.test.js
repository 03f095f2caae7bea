'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const net = require('net');
const path = require('path');
const { run, testPortBase, checkPorts } = require('./helpers');
const { runPids, alive } = require('../lib/run-files');

const GATE_OFFSET = 14;
const tempData = () => fs.mkdtempSync(path.join(os.tmpdir(), 'tbserver-'));

test('bad arguments are refused with the reason', async () => {
  const cases = [
    [['start', '--port-base'], /--port-base needs a value/],
    [['start', '--port-base', '--data', '/tmp/x'], /--port-base needs a value/],
    [['start', '--data'], /--data needs a value/],
    [['start', '--port-base', '30x0'], /bad port base "30x0"/],
    [['start', '--port-base', '80'], /bad port base "80"/],
    [['restart'], /usage/],
  ];
  for (const [args, msg] of cases) {
    await assert.rejects(run(args), (e) => e.code === 2 && msg.test(e.stderr), args.join(' '));
  }
});

test('start fails naming a port another process holds, and leaves nothing running', async () => {
  const base = await checkPorts(testPortBase(0));
  // The gate's client port, the master's port, the connector's rpc port.
  for (const [offset, server] of [[GATE_OFFSET, 'gate-server-1'], [5, 'master-server-1'], [21, 'connector-server-1']]) {
    const holder = net.createServer();
    await new Promise((res) => holder.listen(base + offset, '127.0.0.1', res));
    const data = tempData();
    try {
      await assert.rejects(run(['start', '--port-base', String(base), '--data', data]),
        (e) => e.code === 1 && e.stderr.includes(`${server} cannot listen on 127.0.0.1:${base + offset} (EADDRINUSE)`), server);
      assert.deepEqual(fs.readdirSync(path.join(data, 'run')), [], `nothing left running after ${server}`);
    } finally {
      holder.close();
      fs.rmSync(data, { recursive: true, force: true });
    }
  }
});

test('stop returns once every server process has exited', async () => {
  const base = await checkPorts(testPortBase(1));
  const data = tempData();
  try {
    const { stdout } = await run(['start', '--port-base', String(base), '--data', data]);
    assert.equal(stdout.trim(), `gate 127.0.0.1 ${base + GATE_OFFSET}`);
    const procs = runPids(path.join(data, 'run'));
    assert.equal(procs.length, 5, 'master, gate, connector, city and room');
    assert.ok(procs.every((p) => alive(p.pid)));
    assert.match((await run(['stop', '--data', data])).stdout, /stopped/);
    assert.deepEqual(procs.filter((p) => alive(p.pid)).map((p) => p.id), []);
    assert.match((await run(['stop', '--data', data])).stdout, /not running/);
  } finally {
    await run(['stop', '--data', data]);
    fs.rmSync(data, { recursive: true, force: true });
  }
});

test('a server already running for a data folder is reported or reused, never stopped by a start', async () => {
  const base = await checkPorts(testPortBase(1));  // after the stop test has freed it
  const data = tempData();
  try {
    await run(['start', '--port-base', String(base), '--data', data]);
    const procs = runPids(path.join(data, 'run'));
    await assert.rejects(run(['start', '--port-base', String(base), '--data', data]),
      (e) => e.code === 1 && e.stderr.includes(`a server already runs for ${data} (port base ${base};`) &&
        e.stderr.includes(`scripts/server stop --data ${data}`), 'a second start is reported');
    const { stdout } = await run(['start', '--reuse', '--port-base', String(base), '--data', data]);
    assert.equal(stdout.trim(), `gate 127.0.0.1 ${base + GATE_OFFSET} reused`);
    await assert.rejects(run(['start', '--reuse', '--port-base', String(base + 100), '--data', data]),
      (e) => e.code === 1 && /already runs/.test(e.stderr), 'a server of another port base is not reused');
    assert.deepEqual(procs.filter((p) => !alive(p.pid)).map((p) => p.id), [], 'every server still runs');
  } finally {
    await run(['stop', '--data', data]);
    fs.rmSync(data, { recursive: true, force: true });
  }
});

test('stop signals only processes of its own data folder, whatever the records say', async () => {
  const data = tempData();
  const stranger = require('child_process').spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'ignore' });
  try {
    // Records left by a crash whose pids now belong to another program.
    fs.mkdirSync(path.join(data, 'run'), { recursive: true });
    fs.writeFileSync(path.join(data, 'run', 'master-server-1.pid'), String(stranger.pid));
    fs.writeFileSync(path.join(data, 'run', 'master.pid.start'), String(stranger.pid));
    assert.match((await run(['stop', '--data', data])).stdout, /not running/);
    assert.ok(alive(stranger.pid), 'the other program still runs');
    assert.deepEqual(fs.readdirSync(path.join(data, 'run')), [], 'the stale records are gone');
  } finally {
    stranger.kill('SIGKILL');
    fs.rmSync(data, { recursive: true, force: true });
  }
});
