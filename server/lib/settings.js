'use strict';
// Server settings: config/settings.json, overridden per member by TB_<UPPER_SNAKE> environment
// variables (the test and bench scripts shorten matches this way). Read once per process.
const fs = require('fs');
const path = require('path');

const FILE = path.join(__dirname, '..', 'config', 'settings.json');

function envName(key) {
  return 'TB_' + key.replace(/([A-Z])/g, '_$1').toUpperCase();
}

function load(env = process.env, file = FILE) {
  const raw = JSON.parse(fs.readFileSync(file, 'utf8'));
  const out = {};
  for (const [key, def] of Object.entries(raw)) {
    if (key.startsWith('_')) continue;
    const text = env[envName(key)];
    if (text === undefined) { out[key] = def; continue; }
    if (typeof def === 'number') {
      const n = Number(text);
      if (!Number.isFinite(n) || n < 0) throw new Error(`setting ${envName(key)}="${text}" is not a non-negative number`);
      out[key] = n;
    } else {
      out[key] = String(text);
    }
  }
  out.dataDir = path.resolve(env.TB_DATA_DIR || path.join(__dirname, '..', 'data'));
  out.contentDir = path.resolve(env.TB_CONTENT_DIR || path.join(__dirname, '..', '..', 'content'));
  out.portBase = env.TB_PORT_BASE ? Number(env.TB_PORT_BASE) : 3000;
  // A layout made for the hosts of this run (scripts/cluster): its servers.json, master.json and
  // hosts.json take the place of the layouts of the same names in config/.
  out.layoutDir = env.TB_LAYOUT_DIR ? path.resolve(env.TB_LAYOUT_DIR) : null;
  return out;
}

let cached = null;
module.exports = {
  get() { return cached || (cached = load()); },
  load,
  envName,
};
