'use strict';
// scripts/server start [--port-base N] [--data DIR] | stop [--data DIR]
// start: runs the Pomelo master in the background (it starts every other server of the
// development layout), waits until all servers report ready, prints the gate's address.
// stop: asks the master to stop everything, waits, and only then kills what is left of the
// processes this data folder recorded.
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { runPids, alive, failure, stopAll } = require('../lib/run-files');

const SERVER_DIR = path.join(__dirname, '..');

function usage(msg) {
  if (msg) console.error(`scripts/server: ${msg}`);
  console.error('usage: scripts/server start [--port-base N] [--data DIR]\n       scripts/server stop [--data DIR]');
  process.exit(2);
}

function parseArgs(argv) {
  const cmd = argv[0];
  const opts = { portBase: 3000, data: path.join(SERVER_DIR, 'data') };
  const value = (i) => {
    if (i + 1 >= argv.length || argv[i + 1].startsWith('--')) usage(`${argv[i]} needs a value`);
    return argv[i + 1];
  };
  for (let i = 1; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--port-base') {
      const text = value(i++);
      opts.portBase = Number(text);
      if (!/^\d+$/.test(text) || opts.portBase < 1024 || opts.portBase > 65435) usage(`bad port base "${text}" (1024..65435)`);
    } else if (a === '--data') {
      opts.data = path.resolve(value(i++));
    } else usage(`unknown argument "${a}"`);
  }
  if (cmd !== 'start' && cmd !== 'stop') usage();
  return { cmd, opts };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function expectedServers() {
  const layout = JSON.parse(fs.readFileSync(path.join(SERVER_DIR, 'config', 'servers.json'), 'utf8')).development;
  return Object.values(layout).flat().map((s) => s);
}

async function start(opts) {
  const runDir = path.join(opts.data, 'run');
  const logDir = path.join(opts.data, 'logs');
  fs.mkdirSync(runDir, { recursive: true });
  fs.mkdirSync(logDir, { recursive: true });
  const running = runPids(runDir).filter((e) => alive(e.pid));
  if (running.length) {
    console.error(`scripts/server: already running for ${opts.data} (${running.map((e) => e.id).join(', ')}); stop it first`);
    process.exit(1);
  }
  for (const f of fs.readdirSync(runDir)) fs.unlinkSync(path.join(runDir, f));
  const out = fs.openSync(path.join(logDir, 'master.out'), 'a');
  const env = { ...process.env, TB_DATA_DIR: opts.data, TB_PORT_BASE: String(opts.portBase), TB_LOG_DIR: logDir };
  const child = spawn(process.execPath, ['app.js', 'env=development', 'type=all'], {
    cwd: SERVER_DIR, env, detached: true, stdio: ['ignore', out, out],
  });
  child.unref();
  fs.writeFileSync(path.join(runDir, 'master.pid.start'), String(child.pid));
  const servers = expectedServers();
  const gate = servers.find((s) => s.id.startsWith('gate'));
  const deadline = Date.now() + 60000;
  let failed = null;
  while (Date.now() < deadline && !(failed = failure(runDir))) {
    const ready = servers.every((s) => fs.existsSync(path.join(runDir, `${s.id}.ready`)));
    if (ready) {
      console.log(`gate ${gate.clientHost} ${gate.clientPort + opts.portBase - 3000}`);
      return;
    }
    if (!alive(child.pid)) { failed = failure(runDir); break; }
    await sleep(20);
  }
  const tail = fs.readFileSync(path.join(logDir, 'master.out'), 'utf8').split('\n').slice(-15).join('\n');
  console.error(failed ? `scripts/server: ${failed} (logs in ${logDir})` : `scripts/server: the server did not come up (logs in ${logDir}):\n${tail}`);
  await stop(opts, true);
  process.exit(1);
}

async function stop(opts, quiet) {
  const runDir = path.join(opts.data, 'run');
  const stopped = await stopAll(runDir);
  cleanup(runDir);
  if (!quiet) console.log(stopped ? 'scripts/server: stopped' : 'scripts/server: not running');
}

function cleanup(runDir) {
  try { for (const f of fs.readdirSync(runDir)) fs.unlinkSync(path.join(runDir, f)); } catch (_) { /* none */ }
}

const { cmd, opts } = parseArgs(process.argv.slice(2));
(cmd === 'start' ? start(opts) : stop(opts)).catch((e) => { console.error(`scripts/server: ${e.stack}`); process.exit(1); });
