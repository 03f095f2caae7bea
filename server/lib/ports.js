'use strict';
// servers.json and master.json hold the ports of the default port base (3000). With
// TB_PORT_BASE=N every process shifts them by N - 3000 before Pomelo reads the files (Pomelo
// loads them with require, so the shifted objects are the ones it uses).
const path = require('path');

const DEFAULT_BASE = 3000;
const PORT_KEYS = ['port', 'clientPort', 'udpPort'];

function shiftLayout(layout, delta) {
  for (const list of Object.values(layout)) {
    for (const s of Array.isArray(list) ? list : [list]) {
      for (const k of PORT_KEYS) if (typeof s[k] === 'number') s[k] += delta;
    }
  }
}

function apply(base, configDir = path.join(__dirname, '..', 'config')) {
  if (!Number.isInteger(base) || base < 1024 || base > 65435) throw new Error(`port base ${base} is outside 1024..65435`);
  const delta = base - DEFAULT_BASE;
  const servers = require(path.join(configDir, 'servers.json'));
  const master = require(path.join(configDir, 'master.json'));
  if (!servers.__shifted) {
    for (const env of Object.keys(servers)) shiftLayout(servers[env], delta);
    for (const env of Object.keys(master)) shiftLayout({ m: master[env] }, delta);
    Object.defineProperty(servers, '__shifted', { value: true });
  }
  return { servers, master };
}

module.exports = { apply, DEFAULT_BASE };
