'use strict';
// scripts/cluster: the game server on several hosts, made as network namespaces of this machine.
//
//   up [--hosts N] [--client-hosts M] [--name NAME] [--net K] [--data DIR]
//   down [--name NAME] [--data DIR]
//   cut HOST | join HOST [--name NAME] [--data DIR]
//
// up makes a switch namespace with two bridges, the servers' network (10.K.1.0/24) and the
// clients' network (10.K.2.0/24), then N server hosts NAME-s1.. (one leg on each network) and M
// client hosts NAME-c1.. (on the clients' network only); nothing has a route out. It writes the
// layout of those hosts ("cluster": master, gate and city on s1, a connector and a room server
// with its relay on each further host), the client settings that name the gate, and starts the
// Pomelo master on s1, which starts every server on its host. down stops what up started,
// kills what else runs in its namespaces and removes them. cut takes a host off both bridges,
// join puts it back.
const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { alive, whenGone, failure, stopAll } = require('../lib/run-files');

const SERVER_DIR = path.join(__dirname, '..');
const ROOT = path.join(SERVER_DIR, '..');
const ENV = 'cluster';
const MASTER_ID = 'master-server-1';

function fail(msg, code = 1) {
  console.error(`scripts/cluster: ${msg}`);
  process.exit(code);
}

function usage(msg) {
  if (msg) console.error(`scripts/cluster: ${msg}`);
  console.error('usage: scripts/cluster up [--hosts N] [--client-hosts M] [--name NAME] [--net K] [--data DIR]\n' +
    '       scripts/cluster down|cut HOST|join HOST [--name NAME] [--data DIR]');
  process.exit(2);
}

function parseArgs(argv) {
  const cmd = argv[0];
  const opts = { hosts: 3, clientHosts: 2, name: 'tbc', net: 203, data: null, host: null };
  const value = (i) => {
    if (i + 1 >= argv.length || argv[i + 1].startsWith('--')) usage(`${argv[i]} needs a value`);
    return argv[i + 1];
  };
  const count = (text, flag, lo, hi) => {
    const n = Number(text);
    if (!/^\d+$/.test(text) || n < lo || n > hi) usage(`${flag} takes a number in ${lo}..${hi}, not "${text}"`);
    return n;
  };
  let i = 1;
  if ((cmd === 'cut' || cmd === 'join') && argv[1] && !argv[1].startsWith('--')) opts.host = argv[i++];
  for (; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--hosts') opts.hosts = count(value(i++), a, 1, 99);
    else if (a === '--client-hosts') opts.clientHosts = count(value(i++), a, 0, 150);
    else if (a === '--net') opts.net = count(value(i++), a, 1, 254);
    else if (a === '--name') {
      opts.name = value(i++);
      if (!/^[a-z][a-z0-9]{0,7}$/.test(opts.name)) usage(`--name takes 1 to 8 lower-case letters and digits, not "${opts.name}"`);
    } else if (a === '--data') opts.data = path.resolve(value(i++));
    else usage(`unknown argument "${a}"`);
  }
  if (!['up', 'down', 'cut', 'join'].includes(cmd)) usage();
  if ((cmd === 'cut' || cmd === 'join') && !/^s\d+$/.test(opts.host || '')) usage(`${cmd} takes a server host (s1, s2, ...)`);
  opts.data = opts.data || path.join(SERVER_DIR, 'data', `cluster-${opts.name}`);
  return { cmd, opts };
}

/// Runs ip with these arguments; its error text, or null when it succeeded.
function ip(...args) {
  const r = spawnSync('ip', args, { encoding: 'utf8' });
  if (r.error) return r.error.code === 'ENOENT' ? 'the ip command (iproute2) is not installed' : r.error.message;
  return r.status === 0 ? null : (r.stderr || r.stdout || `ip ${args.join(' ')} failed`).trim();
}

function ipOrThrow(...args) {
  const err = ip(...args);
  if (err) throw new Error(`ip ${args.join(' ')}: ${err}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stateFile = (opts) => path.join(opts.data, 'cluster.json');

function readState(opts) {
  try { return JSON.parse(fs.readFileSync(stateFile(opts), 'utf8')); } catch (_) { return null; }
}

function namespaceExists(ns) {
  const r = spawnSync('ip', ['netns', 'list'], { encoding: 'utf8' });
  return r.status === 0 && r.stdout.split('\n').some((line) => line.split(' ')[0] === ns);
}

// The hosts of a cluster: addresses on both networks for server hosts, the clients' network
// only for client hosts.
function plan(opts) {
  const sw = `${opts.name}-sw`;
  const servers = [], clients = [];
  for (let k = 1; k <= opts.hosts; k++) {
    servers.push({ name: `s${k}`, ns: `${opts.name}-s${k}`, internal: `10.${opts.net}.1.${k}`, public: `10.${opts.net}.2.${k}` });
  }
  for (let j = 1; j <= opts.clientHosts; j++) {
    clients.push({ name: `c${j}`, ns: `${opts.name}-c${j}`, public: `10.${opts.net}.2.${100 + j}` });
  }
  return { name: opts.name, net: opts.net, switch: sw, servers, clients };
}

// The Pomelo layout of the hosts: master, gate and city on the first; a connector and a room
// server (its relay on the clients' network) on each further host, or on the first when it is
// the only one. Internal links use the servers' network; clients the clients' network.
function layout(hosts) {
  const [first] = hosts.servers;
  const rest = hosts.servers.length > 1 ? hosts.servers.slice(1) : [first];
  const servers = {
    gate: [{ id: 'gate-server-1', host: first.internal, port: 3015, clientHost: first.public, clientPort: 3014, frontend: true }],
    connector: rest.map((h, i) => ({
      id: `connector-server-${i + 1}`, host: h.internal, port: 3021 + i, clientHost: h.public, clientPort: 3010 + i, frontend: true,
    })),
    city: [{ id: 'city-server-1', host: first.internal, port: 3031, clientHost: first.public }],
    room: rest.map((h, i) => ({
      id: `room-server-${i + 1}`, host: h.internal, port: 3041 + 2 * i, index: i + 1, udpHost: h.public, udpPort: 3042 + 2 * i,
    })),
  };
  const master = { id: MASTER_ID, host: first.internal, port: 3005 };
  const namespaces = {};
  for (const h of hosts.servers) namespaces[h.internal] = namespaces[h.public] = h.ns;
  return { servers, master, namespaces };
}

function makeNetwork(hosts) {
  const sw = hosts.switch;
  ipOrThrow('-n', sw, 'link', 'set', 'lo', 'up');
  for (const bridge of ['int', 'pub']) {
    ipOrThrow('-n', sw, 'link', 'add', bridge, 'type', 'bridge');
    ipOrThrow('-n', sw, 'link', 'set', bridge, 'up');
  }
  const leg = (host, bridge, end, address) => {
    const outer = `${host.name}${bridge[0]}`;
    ipOrThrow('-n', sw, 'link', 'add', outer, 'type', 'veth', 'peer', 'name', end, 'netns', host.ns);
    ipOrThrow('-n', sw, 'link', 'set', outer, 'master', bridge, 'up');
    ipOrThrow('-n', host.ns, 'addr', 'add', `${address}/24`, 'dev', end);
    ipOrThrow('-n', host.ns, 'link', 'set', end, 'up');
  };
  for (const h of [...hosts.servers, ...hosts.clients]) {
    ipOrThrow('netns', 'add', h.ns);
    ipOrThrow('-n', h.ns, 'link', 'set', 'lo', 'up');
    if (h.internal) leg(h, 'int', 'int0', h.internal);
    leg(h, 'pub', 'pub0', h.public);
  }
  // A server host takes nothing for its servers' network address from the clients' network
  // (Linux would accept it on any interface): the rule sits before the local routes.
  for (const h of hosts.servers) {
    ipOrThrow('-n', h.ns, 'rule', 'add', 'pref', '10', 'iif', 'pub0', 'to', `10.${hosts.net}.1.0/24`, 'prohibit');
    ipOrThrow('-n', h.ns, 'rule', 'add', 'pref', '100', 'lookup', 'local');
    ipOrThrow('-n', h.ns, 'rule', 'del', 'pref', '0');
  }
}

function removeNamespaces(hosts) {
  for (const h of [...hosts.servers, ...hosts.clients]) {
    if (namespaceExists(h.ns)) ip('netns', 'del', h.ns);
  }
  if (namespaceExists(hosts.switch)) ip('netns', 'del', hosts.switch);
}

function writeLayout(opts, hosts) {
  const dir = path.join(opts.data, 'layout');
  fs.mkdirSync(dir, { recursive: true });
  const l = layout(hosts);
  const json = (v) => JSON.stringify(v, null, 2) + '\n';
  fs.writeFileSync(path.join(dir, 'servers.json'), json({ [ENV]: l.servers }));
  fs.writeFileSync(path.join(dir, 'master.json'), json({ [ENV]: l.master }));
  fs.writeFileSync(path.join(dir, 'hosts.json'), json(l.namespaces));

  // The client's settings: the shipped ones with this gate and collector.
  const gate = l.servers.gate[0];
  const assets = path.join(opts.data, 'StreamingAssets');
  fs.rmSync(assets, { recursive: true, force: true });
  fs.mkdirSync(assets, { recursive: true });
  fs.symlinkSync(path.join(ROOT, 'content', 'StreamingAssets', 'Config'), path.join(assets, 'Config'));
  const config = JSON.parse(fs.readFileSync(path.join(ROOT, 'content', 'StreamingAssets', 'Config.json'), 'utf8'));
  config.IP = gate.clientHost;
  config.PORT = gate.clientPort;
  config.AnalyticsUrl = `http://${gate.clientHost}:3090/events`;
  fs.writeFileSync(path.join(assets, 'Config.json'), json(config));
  return { ...l, gate: { host: gate.clientHost, port: gate.clientPort }, assets };
}

async function up(opts) {
  const old = readState(opts);
  if (old && [old.switch, ...old.servers.map((h) => h.ns)].some(namespaceExists)) {
    fail(`cluster "${opts.name}" is already up (${opts.data}); run scripts/cluster down${opts.name === 'tbc' ? '' : ` --name ${opts.name}`} first`);
  }
  const hosts = plan(opts);
  for (const ns of [hosts.switch, ...hosts.servers.map((h) => h.ns), ...hosts.clients.map((h) => h.ns)]) {
    if (namespaceExists(ns)) fail(`network namespace ${ns} exists already; another cluster of that name (or --name/--net another one)`);
  }
  const err = ip('netns', 'add', hosts.switch);
  if (err) {
    if (/permitted|denied|privilege/i.test(err)) fail('cannot make network namespaces: run as root (needs CAP_SYS_ADMIN and CAP_NET_ADMIN)');
    fail(`cannot make network namespaces: ${err}`);
  }
  const runDir = path.join(opts.data, 'run');
  const logDir = path.join(opts.data, 'logs');
  let l;
  try {
    fs.mkdirSync(opts.data, { recursive: true });
    fs.writeFileSync(stateFile(opts), JSON.stringify(hosts, null, 2) + '\n');
    makeNetwork(hosts);
    l = writeLayout(opts, hosts);
    for (const dir of [runDir, path.join(opts.data, 'stats')]) fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(runDir, { recursive: true });
    fs.mkdirSync(logDir, { recursive: true });
  } catch (e) {
    removeNamespaces(hosts);
    fs.rmSync(stateFile(opts), { force: true });
    fail(e.message);
  }
  fs.writeFileSync(stateFile(opts), JSON.stringify({ ...hosts, gate: l.gate, assets: l.assets, layout: l.servers }, null, 2) + '\n');

  const out = fs.openSync(path.join(logDir, 'master.out'), 'a');
  const env = {
    ...process.env, TB_DATA_DIR: opts.data, TB_LAYOUT_DIR: path.join(opts.data, 'layout'), TB_LOG_DIR: logDir,
  };
  delete env.TB_PORT_BASE; // every host has its own ports
  const child = spawn('ip', ['netns', 'exec', hosts.servers[0].ns, process.execPath, 'app.js', `env=${ENV}`, 'type=all'], {
    cwd: SERVER_DIR, env, detached: true, stdio: ['ignore', out, out],
  });
  child.unref();
  fs.writeFileSync(path.join(runDir, 'master.pid.start'), String(child.pid));
  const ids = Object.values(l.servers).flat().map((s) => s.id);
  const deadline = Date.now() + 60000;
  let failed = null;
  while (Date.now() < deadline && !(failed = failure(runDir)) && alive(child.pid)) {
    if (ids.every((id) => fs.existsSync(path.join(runDir, `${id}.ready`)))) {
      console.log(`gate ${l.gate.host} ${l.gate.port}`);
      console.log(`client settings ${l.assets}`);
      for (const h of hosts.servers) console.log(`server host ${h.name} ${h.ns} ${h.internal} ${h.public}`);
      for (const h of hosts.clients) console.log(`client host ${h.name} ${h.ns} ${h.public}`);
      return;
    }
    await sleep(50);
  }
  failed = failed || failure(runDir);
  const tail = fs.readFileSync(path.join(logDir, 'master.out'), 'utf8').split('\n').slice(-15).join('\n');
  console.error(failed ? `scripts/cluster: ${failed} (logs in ${logDir})` : `scripts/cluster: the cluster did not come up (logs in ${logDir}):\n${tail}`);
  await down(opts, true);
  process.exit(1);
}

/// The pids of the processes in a namespace.
function namespacePids(ns) {
  const r = spawnSync('ip', ['netns', 'pids', ns], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout.split('\n').filter((s) => /^\d+$/.test(s)).map(Number) : [];
}

async function down(opts, quiet) {
  const hosts = readState(opts);
  if (!hosts) { if (!quiet) console.log(`scripts/cluster: cluster "${opts.name}" is not up`); return; }
  const runDir = path.join(opts.data, 'run');
  await stopAll(runDir);
  // Anything else still in the cluster's namespaces (clients started there) goes with them.
  const all = [...hosts.servers, ...hosts.clients].map((h) => h.ns);
  const rest = all.flatMap(namespacePids);
  for (const pid of rest) try { process.kill(pid, 'SIGKILL'); } catch (_) { /* gone */ }
  await whenGone(rest, 3000);
  removeNamespaces(hosts);
  const left = [hosts.switch, ...all].filter(namespaceExists);
  fs.rmSync(runDir, { recursive: true, force: true });
  if (left.length) fail(`could not remove network namespaces ${left.join(', ')}`);
  fs.rmSync(stateFile(opts), { force: true });
  if (!quiet) console.log(`scripts/cluster: cluster "${opts.name}" is down`);
}

// Takes a server host off both bridges (its links stay up, nothing gets through) or puts it back.
function cut(opts, join) {
  const hosts = readState(opts);
  if (!hosts) fail(`cluster "${opts.name}" is not up`);
  const host = hosts.servers.find((h) => h.name === opts.host);
  if (!host) fail(`cluster "${opts.name}" has no server host ${opts.host}`);
  for (const bridge of ['int', 'pub']) {
    const err = ip('-n', hosts.switch, 'link', 'set', `${host.name}${bridge[0]}`, ...(join ? ['master', bridge] : ['nomaster']));
    if (err) fail(err);
  }
  console.log(`scripts/cluster: ${host.name} ${join ? 'joined' : 'cut off'}`);
}

const { cmd, opts } = parseArgs(process.argv.slice(2));
const run = { up, down: (o) => down(o, false), cut: (o) => cut(o, false), join: (o) => cut(o, true) }[cmd];
Promise.resolve(run(opts)).catch((e) => fail(e.stack));
