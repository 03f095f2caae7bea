'use strict';
// scripts/server start [--port-base N] [--data DIR] [--reuse] | stop [--port-base N] [--data DIR]
// start: runs the Pomelo master in the background (it starts every other server of the
// development layout), waits until all servers report ready, prints the gate's address. A server
// already running for the data folder is reported (exit 1), or with --reuse left running and its
// gate printed as "gate HOST PORT reused".
// stop: asks the master to stop everything, waits, and only then kills what is left of the
// processes this data folder recorded. Processes are only ever signalled when they are this data
// folder's servers (their environment names it), so stale records never stop anything else.
// Each port base has its own data folder by default: server/data/<port base>.
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { alive, failure, runningProcesses, stopAll } = require('../lib/run-files');

const SERVER_DIR = path.join(__dirname, '..');
const DATA_ROOT = path.join(SERVER_DIR, 'data');
const COMMANDS = { start, stop };
const USAGE = 'usage: scripts/server start [--port-base N] [--data DIR] [--reuse]\n' +
  '       scripts/server stop [--port-base N] [--data DIR]\n' +
  'The port base defaults to TB_PORT_BASE, else 3000; the data folder to server/data/<port base>.';

function usage(msg) {
  if (msg) console.error(`scripts/server: ${msg}`);
  console.error(USAGE);
  process.exit(2);
}

function portBaseOf(text) {
  const n = Number(text);
  if (!/^\d+$/.test(text) || n < 1024 || n > 65435) usage(`bad port base "${text}" (1024..65435)`);
  return n;
}

function parseArgs(argv) {
  const cmd = argv[0];
  const opts = { portBase: process.env.TB_PORT_BASE ? portBaseOf(process.env.TB_PORT_BASE) : 3000, data: null, reuse: false };
  const value = (i) => {
    if (i + 1 >= argv.length || argv[i + 1].startsWith('--')) usage(`${argv[i]} needs a value`);
    return argv[i + 1];
  };
  for (let i = 1; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--port-base') opts.portBase = portBaseOf(value(i++));
    else if (a === '--data') opts.data = path.resolve(value(i++));
    else if (a === '--reuse' && cmd === 'start') opts.reuse = true;
    else usage(`unknown argument "${a}"`);
  }
  if (!Object.hasOwn(COMMANDS, cmd || '')) usage();
  opts.data = opts.data || path.join(DATA_ROOT, String(opts.portBase));
  return { cmd, opts };
}

// Whether a recorded process is one of this data folder's servers: a pid may have been reused
// by anything once its server is gone.
function ours(pid, data) {
  try {
    return fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`TB_DATA_DIR=${data}`);
  } catch (_) {
    return false;
  }
}

// The processes of this data folder that still run: its servers, and the master while it starts.
function ownProcesses(opts) {
  return runningProcesses(path.join(opts.data, 'run'), (pid) => ours(pid, opts.data));
}

// Earlier versions kept the accounts of every port base in server/data itself: they become
// port base 3000's, unless a server of that layout still runs.
function adoptOldLayout(opts) {
  const old = path.join(DATA_ROOT, 'accounts.sqlite');
  if (opts.data !== path.join(DATA_ROOT, '3000') || !fs.existsSync(old) || fs.existsSync(path.join(opts.data, 'accounts.sqlite'))) return;
  if (ownProcesses({ data: DATA_ROOT }).length) {
    console.error(`scripts/server: a server started by an older scripts/server still runs from ${DATA_ROOT}; stop it with ` +
      `"scripts/server stop --data ${DATA_ROOT}" first`);
    process.exit(1);
  }
  fs.mkdirSync(opts.data, { recursive: true });
  for (const f of ['accounts.sqlite', 'accounts.sqlite-wal', 'accounts.sqlite-shm'])
    if (fs.existsSync(path.join(DATA_ROOT, f))) fs.renameSync(path.join(DATA_ROOT, f), path.join(opts.data, f));
  console.error(`scripts/server: the accounts of ${DATA_ROOT} moved to ${opts.data}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function expectedServers() {
  const layout = JSON.parse(fs.readFileSync(path.join(SERVER_DIR, 'config', 'servers.json'), 'utf8')).development;
  return Object.values(layout).flat().map((s) => s);
}

async function start(opts) {
  adoptOldLayout(opts);
  const runDir = path.join(opts.data, 'run');
  const logDir = path.join(opts.data, 'logs');
  fs.mkdirSync(runDir, { recursive: true });
  fs.mkdirSync(logDir, { recursive: true });
  const running = ownProcesses(opts);
  if (running.length) {
    const recorded = Number(fs.existsSync(path.join(runDir, 'port-base')) ? fs.readFileSync(path.join(runDir, 'port-base'), 'utf8') : NaN);
    const ready = expectedServers().every((s) => fs.existsSync(path.join(runDir, `${s.id}.ready`)));
    if (opts.reuse && ready && recorded === opts.portBase) {
      console.log(`${gateLine(opts.portBase)} reused`);
      return;
    }
    console.error(`scripts/server: a server already runs for ${opts.data} (port base ${recorded || '?'}; ` +
      `${running.map((e) => e.id).join(', ')}); stop it with "scripts/server stop --data ${opts.data}", or use another ` +
      'port base (--port-base, TB_PORT_BASE)');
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
  fs.writeFileSync(path.join(runDir, 'port-base'), String(opts.portBase));
  const servers = expectedServers();
  const deadline = Date.now() + 60000;
  let failed = null;
  while (Date.now() < deadline && !(failed = failure(runDir))) {
    const ready = servers.every((s) => fs.existsSync(path.join(runDir, `${s.id}.ready`)));
    if (ready) {
      console.log(gateLine(opts.portBase));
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

function gateLine(portBase) {
  const gate = expectedServers().find((s) => s.id.startsWith('gate'));
  return `gate ${gate.clientHost} ${gate.clientPort + portBase - 3000}`;
}

async function stop(opts, quiet) {
  const runDir = path.join(opts.data, 'run');
  const stopped = await stopAll(runDir, (pid) => ours(pid, opts.data));
  cleanup(runDir);
  if (!quiet) console.log(stopped ? 'scripts/server: stopped' : 'scripts/server: not running');
}

function cleanup(runDir) {
  try { for (const f of fs.readdirSync(runDir)) fs.unlinkSync(path.join(runDir, f)); } catch (_) { /* none */ }
}

const { cmd, opts } = parseArgs(process.argv.slice(2));
COMMANDS[cmd](opts).catch((e) => { console.error(`scripts/server: ${e.stack}`); process.exit(1); });
