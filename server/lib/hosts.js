'use strict';
// Layouts made for the hosts of a run. scripts/cluster makes its hosts as network namespaces of
// this machine and writes their layout to a folder (the layoutDir setting): servers.json and
// master.json there take the place of the environments of the same names in config/, and
// hosts.json names the namespace of every host address. Pomelo's master starts a server on a
// host other than its own with ssh; here the same command runs in that host's namespace.
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');

const CONFIG_DIR = path.join(__dirname, '..', 'config');

/// Puts the layouts of layoutDir into the config files Pomelo reads (it loads them with
/// require, so the objects changed here are the ones it uses). Call before Pomelo is loaded.
function useLayout(layoutDir, configDir = CONFIG_DIR) {
  for (const file of ['servers.json', 'master.json']) {
    Object.assign(require(path.join(configDir, file)), JSON.parse(fs.readFileSync(path.join(layoutDir, file), 'utf8')));
  }
}

/// Has Pomelo's starter reach the hosts of layoutDir's hosts.json through their namespaces.
function startInNamespaces(layoutDir, logger) {
  const namespaces = JSON.parse(fs.readFileSync(path.join(layoutDir, 'hosts.json'), 'utf8'));
  const starter = require('pomelo/lib/master/starter');
  starter.sshrun = (cmd, host, cb) => {
    const done = typeof cb === 'function' ? cb : () => {};
    const ns = Object.prototype.hasOwnProperty.call(namespaces, host) ? namespaces[host] : null;
    if (!ns) {
      logger.error(`no host ${host} in ${layoutDir}/hosts.json; not running: ${cmd}`);
      return done(1);
    }
    logger.info(`running on ${host} (namespace ${ns}): ${cmd}`);
    const child = spawn('ip', ['netns', 'exec', ns, 'sh', '-c', cmd], { detached: true, stdio: 'inherit' });
    child.on('error', (e) => { logger.error(`cannot run on ${host}: ${e.message}`); done(1); });
    child.on('exit', (code) => done(code === 0 ? null : code));
    child.unref();
  };
}

module.exports = { useLayout, startInNamespaces };
