'use strict';
// The resource server the gate advertises: plain HTTP GETs for the client's updater.
//   GET /<versionPath>                          the current version text ("1.0.2")
//   GET /<resPath>?path=vertion/&name=V.xml     the version file of V
//   GET /<resPath>?path=V/&name=NAME            file NAME added by version V
// Everything is read from the resources folder of the server's data (see publish.js, which
// writes it); the current version is written last there, so nothing is advertised before all
// of its files are in place. Only version folders and plain file names are served: a query can
// never name a path outside the folder.
const fs = require('fs');
const http = require('http');
const path = require('path');

const VERSION = /^\d{1,9}\.\d{1,9}\.\d{1,9}$/;
const FILE_NAME = /^[A-Za-z0-9_][A-Za-z0-9._-]{0,127}$/;
const VERSION_FOLDER = 'vertion';
const CURRENT = 'version';

function resourcesDir(dataDir) { return path.join(dataDir, 'resources'); }

// The published current version, or null when nothing has been published.
function currentVersion(dir) {
  try {
    const text = fs.readFileSync(path.join(dir, CURRENT), 'utf8').trim();
    return VERSION.test(text) ? text : null;
  } catch (_) {
    return null;
  }
}

// The file a query names, or an error text for the answer.
function fileOf(dir, query) {
  const folder = (query.get('path') || '').replace(/\/$/, '');
  const name = query.get('name') || '';
  if (folder !== VERSION_FOLDER && !VERSION.test(folder)) return { error: `bad path "${folder}"` };
  if (!FILE_NAME.test(name)) return { error: `bad name "${name}"` };
  return { file: path.join(dir, folder, name) };
}

function answer(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function handler(dir, settings, log) {
  return (req, res) => {
    if (req.method !== 'GET') return answer(res, 405, 'only GET\n');
    const url = new URL(req.url, 'http://resources');
    const route = url.pathname.replace(/^\//, '');
    if (route === settings.versionPath) {
      const version = currentVersion(dir);
      return version ? answer(res, 200, version) : answer(res, 404, 'no version published\n');
    }
    if (route !== settings.resPath) return answer(res, 404, 'not found\n');
    const { file, error } = fileOf(dir, url.searchParams);
    if (error) return answer(res, 400, error + '\n');
    fs.stat(file, (e, st) => {
      if (e || !st.isFile()) return answer(res, 404, 'not found\n');
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': st.size });
      const stream = fs.createReadStream(file);
      stream.on('error', (err) => {
        log(`resources: reading ${file} failed: ${err.message}`);
        res.destroy();
      });
      stream.pipe(res);
    });
  };
}

/// The HTTP server of the resources folder `dir`; `settings` gives the two route names.
function createServer(dir, settings, log = () => {}) {
  return http.createServer(handler(dir, settings, log));
}

function start(settings, host, log) {
  const dir = resourcesDir(settings.dataDir);
  const port = settings.portBase + settings.resServerPortOffset;
  const server = createServer(dir, settings, log);
  server.on('error', (e) => log(`resources cannot listen on ${host}:${port}: ${e.message}`));
  server.listen(port, host, () => log(`resources listening on ${host}:${port}, serving ${dir}`));
  return server;
}

module.exports = { start, createServer, resourcesDir, currentVersion, VERSION, FILE_NAME, VERSION_FOLDER, CURRENT };
