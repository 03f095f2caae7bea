'use strict';
const compat = require('./lib/node-compat'); // must run before Pomelo is loaded

const fs = require('fs');
const path = require('path');
const settingsLib = require('./lib/settings');
const runFiles = require('./lib/run-files');

let settings;
try {
  settings = settingsLib.get();
  if (settings.layoutDir) require('./lib/hosts').useLayout(settings.layoutDir);
  require('./lib/ports').apply(settings.portBase);
} catch (e) {
  console.error(`tilebrawl server: ${e.message}`);
  process.exit(1);
}
process.env.TB_LOG_DIR = process.env.TB_LOG_DIR || path.join(settings.dataDir, 'logs');
fs.mkdirSync(process.env.TB_LOG_DIR, { recursive: true });
const runDir = path.join(settings.dataDir, 'run');
const statsDir = path.join(settings.dataDir, 'stats');
fs.mkdirSync(runDir, { recursive: true });

require('./lib/log-files');
const pomelo = require('pomelo');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);
const content = require('./lib/content');
const { TicketStore, LoginStore } = require('./lib/tickets');
const routes = require('./lib/routes');
const limits = require('./lib/limits');
const adminAuth = require('./lib/admin-auth');
const statsFiles = require('./lib/stats-files');

const app = pomelo.createApp();
app.set('name', 'tilebrawl');
app.set('settings', settings);
const serverId = app.getServerId();
compat.bindInternalTo(app.getCurServer().host);
const log = (msg) => logger.info(msg);

// A server that cannot run says why in the run folder (scripts/server start prints it) and exits.
function fatal(msg) {
  console.error(msg);
  logger.error(msg);
  try { fs.writeFileSync(path.join(runDir, `${serverId}.error`), msg + '\n'); } catch (_) { /* reported above */ }
  setTimeout(() => process.exit(1), 200);
}
app.set('fatal', fatal);

// The servers of a layout on several hosts start in their hosts' namespaces.
if (settings.layoutDir && app.getServerType() === 'master') require('./lib/hosts').startInNamespaces(settings.layoutDir, logger);

// The master makes the admin secrets before it starts anyone; every server reads them.
try {
  const adminDir = path.join(settings.dataDir, 'admin');
  if (app.getServerType() === 'master') adminAuth.ensure(adminDir, Object.keys(app.get('servers')));
  adminAuth.configure(app, adminDir);
} catch (e) {
  fatal(`${serverId} cannot read its admin secrets: ${e.message}`);
  throw e;
}

const listenFailed = (e) => e && (e.syscall === 'listen' || e.syscall === 'bind');
const cannotListen = (e) => `${serverId} cannot listen on ${e.address}:${e.port} (${e.code}); another process may hold the port`;
compat.onInternalListenError((e) => fatal(cannotListen(e)));
process.on('uncaughtException', (e) => {
  if (listenFailed(e)) fatal(cannotListen(e));
  else logger.error(`uncaught exception: ${e && e.stack}`);
});
process.on('unhandledRejection', (e) => logger.error(`unhandled rejection: ${e && e.stack}`));

// The content is checked by every process that uses it; the master checks it before it starts
// anything, so a bad table stops the whole server with one clear message.
function loadContent() {
  try {
    return content.load(settings.contentDir, log);
  } catch (e) {
    fatal(`tilebrawl server refuses to start: ${e.message}`);
    throw e;
  }
}

fs.writeFileSync(path.join(runDir, `${serverId}.pid`), String(process.pid));
process.on('exit', () => {
  for (const f of [`${serverId}.pid`, `${serverId}.ready`]) { try { fs.unlinkSync(path.join(runDir, f)); } catch (_) { /* gone */ } }
});
app.event.on('start_all', () => fs.writeFileSync(path.join(runDir, `${serverId}.ready`), String(process.pid)));

// A clean stop: the master tells every server to stop and stops itself once they have exited.
let stopping = false;
function shutdown() {
  if (stopping) return;
  stopping = true;
  log(`${serverId} stopping`);
  if (app.getServerType() === 'master') {
    const master = app.components.__master__ && app.components.__master__.master;
    const agent = master && master.masterConsole && master.masterConsole.agent;
    const ids = Object.keys(app.getServers()).filter((id) => id !== serverId);
    const pids = runFiles.runPids(runDir).filter((e) => ids.includes(e.id)).map((e) => e.pid);
    app.set('stop_servers', ids);
    if (agent) try { agent.notifyAll('__console__', { signal: 'stop' }); } catch (e) { logger.error(e.stack); }
    runFiles.whenGone(pids, 6000).then((gone) => {
      if (!gone) logger.warn('servers still running after the stop; stopping the master anyway');
      app.stop(true);
    });
  } else {
    app.stop(true);
  }
  setTimeout(() => process.exit(0), 8000).unref();
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);

const frontend = {
  // Clients connect on the layout's client host only (loopback in the development layout, the
  // clients' network in a layout of several hosts), not on the internal host Pomelo would take.
  // Its listen gets the port as options that carry the backlog too: a burst of log-ins larger
  // than Node's default of 511 waiting connections would lose connection requests, each then
  // sent again by the client's kernel a second later.
  connector: (port, host, opts) => {
    const clientHost = app.getCurServer().clientHost || host;
    const listen = { port, host: clientHost, backlog: settings.connectBacklog };
    return require('./lib/heartbeats').limitHeartbeats(
      require('./lib/handshakes').cacheHandshakes(pomelo.connectors.hybridconnector(listen, clientHost, opts), app),
      { burst: settings.heartbeatDropBurst, log: (m) => logger.warn(m) });
  },
  distinctHost: true,
  heartbeat: settings.heartbeatSeconds,
  setNoDelay: true, // pushes and answers are small and must not wait for the client's ACK
  useDict: true,
  // A malformed data package (an empty body, say) throws inside the decoder and would wedge
  // the connection; drop it instead.
  decode(msg) {
    try { return this.connector.decode(msg); } catch (e) { logger.warn(`dropped a malformed message: ${e.message}`); return null; }
  },
};

app.configure('all', () => {
  app.set('proxyConfig', { timeout: settings.rpcTimeoutMs });
  app.set('remoteConfig', {});
  app.route('room', routes.room);
  app.route('city', routes.city);
});

app.configure('all', 'master', () => { loadContent(); });

app.configure('all', 'gate|connector', () => {
  app.set('connectorConfig', frontend);
  app.globalFilter(statsFiles.answerTimes(statsDir, serverId));
  app.globalBefore(limits.requestFilter(app, settings, (m) => logger.warn(m)));
});

app.configure('all', 'gate', () => {
  app.set('logins', new LoginStore(settings.loginSeconds * 1000));
  app.set('newAccounts', new limits.TokenBuckets(settings.addressAccountsPerHour / 3600, settings.addressAccountBurst));
  const gate = app.getCurServer();
  require('./lib/resources').start(settings, gate.clientHost || gate.host, log);
});

app.configure('all', 'connector', () => {
  app.set('tickets', new TicketStore(settings.ticketSeconds * 1000));
  require('./lib/lost-rooms').watch(app, log);
});

app.configure('all', 'city', () => {
  const { Accounts } = require('./lib/accounts');
  const c = loadContent();
  app.set('content', c);
  const accounts = new Accounts(settings.dataDir, c, settings);
  app.set('accounts', accounts);
  process.on('exit', () => accounts.close());
  // Clients post their events here: on the clients' network where the layout names one.
  const cur = app.getCurServer();
  require('./lib/collector').start(accounts.db, settings, cur.clientHost || cur.host, log);
});

app.configure('all', 'room', () => {
  const c = loadContent();
  app.set('content', c);
  require('./lib/room-server').setup(app, c, settings, log);
  statsFiles.writeEvery(statsDir, serverId, () => ({ relay: app.get('relayFigures')() }));
});

app.start((e) => { if (e) fatal(listenFailed(e) ? cannotListen(e) : `${serverId} cannot start: ${e.message || e}`); });
