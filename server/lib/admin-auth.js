'use strict';
// Pomelo's admin authentication. Every server registers with the master's admin port under its
// type's token (adminServer.json: [{type, token}]); an admin client logs in with a user name and
// password (adminUser.json: [{id, username, password, level}]). Both files, in Pomelo's own
// formats, live in the data folder's admin/ (readable by their owner only), not in config/:
// the master makes them with random secrets when they are missing, before it starts the other
// servers, which read them from the same folder. Without them Pomelo's defaults would let any
// process that reaches the admin port register as a server.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const SERVER_FILE = 'adminServer.json';
const USER_FILE = 'adminUser.json';

const secret = () => crypto.randomBytes(24).toString('hex');

function writeNew(file, value) {
  try {
    fs.writeFileSync(file, JSON.stringify(value, null, 2) + '\n', { flag: 'wx', mode: 0o600 });
  } catch (e) {
    if (e.code !== 'EEXIST') throw e; // made meanwhile, or by an earlier run: kept
  }
}

/// Makes the admin files in dir for the master and these server types unless they exist.
function ensure(dir, types) {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  writeNew(path.join(dir, SERVER_FILE), ['master', ...types].map((type) => ({ type, token: secret() })));
  writeNew(path.join(dir, USER_FILE), [{ id: 'user-1', username: 'admin', password: secret(), level: 1 }]);
}

function equal(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  const x = Buffer.from(a), y = Buffer.from(b);
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

const md5 = (text) => crypto.createHash('md5').update(text).digest('hex');

/// Pomelo's admin checks with the secrets of dir: the master's (masterConfig) and each
/// server's own token (adminAuthServerMonitor). Throws when a file is missing or malformed.
function configure(app, dir) {
  const read = (file) => {
    const list = JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8'));
    if (!Array.isArray(list)) throw new Error(`${path.join(dir, file)} is not a list`);
    return list;
  };
  const servers = read(SERVER_FILE);
  if (app.getServerType() === 'master') {
    const users = read(USER_FILE);
    app.set('masterConfig', {
      // A monitor of a type without a token, or with a wrong one, is refused.
      authServer(msg, env, cb) {
        cb(servers.some((s) => s.type === msg.serverType && equal(s.token, msg.token)) ? 'ok' : 'bad');
      },
      // Pomelo's admin client sends the password itself or (md5: true) its MD5 digest.
      authUser(msg, env, cb) {
        const user = users.find((u) => u.username === msg.username &&
          equal(msg.md5 ? md5(String(u.password)) : String(u.password), msg.password));
        cb(user || null);
      },
    });
  }
  // The master registers with its own admin port too, as type "master".
  const own = servers.find((s) => s.type === app.getServerType());
  app.set('adminAuthServerMonitor', (msg, env, cb) => cb(own ? own.token : null));
}

module.exports = { ensure, configure };
