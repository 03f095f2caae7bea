'use strict';
// scripts/server publish DIR [--port-base N] [--data DIR] [--version A.B.C]
// Publishes the files of DIR (its plain files, not its folders) as a new resource version of the
// local server: copies them into resources/<version>/ of the data folder, writes the version file
// resources/vertion/<version>.xml (chained to the version published before) and only then makes
// the new version current, so a client never sees a version whose files are not all there.
// Without --version the new version is the current one with its last number one higher (1.0.1
// when nothing is published yet). Works while the server runs: it reads the folder per request.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { resourcesDir, currentVersion, VERSION, FILE_NAME, VERSION_FOLDER, CURRENT } = require('../lib/resources');

const SERVER_DIR = path.join(__dirname, '..');
const USAGE = 'usage: scripts/server publish DIR [--port-base N] [--data DIR] [--version A.B.C]';

function fail(msg, status = 1) {
  console.error(`scripts/server publish: ${msg}`);
  process.exit(status);
}

function parseArgs(argv) {
  // The same data folder as scripts/server start of that port base.
  const opts = { source: null, data: null, portBase: process.env.TB_PORT_BASE || '3000', version: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`, 2);
      return argv[++i];
    };
    if (a === '--data') opts.data = path.resolve(value());
    else if (a === '--port-base') opts.portBase = value();
    else if (a === '--version') opts.version = value();
    else if (!a.startsWith('--') && !opts.source) opts.source = path.resolve(a);
    else fail(`unknown argument "${a}"\n${USAGE}`, 2);
  }
  if (!opts.source) fail(USAGE, 2);
  if (!/^\d+$/.test(opts.portBase)) fail(`bad port base "${opts.portBase}"`, 2);
  opts.data = opts.data || path.join(SERVER_DIR, 'data', opts.portBase);
  return opts;
}

const parts = (v) => v.split('.').map(Number);
const newer = (a, b) => { const x = parts(a); const y = parts(b); for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] > y[i]; return false; };

function nextVersion(current) {
  if (!current) return '1.0.1';
  const [a, b, c] = parts(current);
  return `${a}.${b}.${c + 1}`;
}

// Writes `text` to `file` through a temporary file, so a reader sees the old or the new whole.
function writeWhole(file, data) {
  const tmp = `${file}.tmp${process.pid}`;
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
}

const escapeXml = (s) => s.replace(/[<>&]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;' }[c]));

function versionXml(version, lastv, files) {
  const total = files.reduce((sum, f) => sum + f.size, 0);
  const entries = files.map((f) =>
    `  <file><path>${escapeXml(`${version}/${f.name}`)}</path><md5>${f.md5}</md5><size>${f.size}</size></file>\n`);
  return `<?xml version="1.0" encoding="utf-8"?>\n<r>\n  <lastv>${lastv}</lastv>\n  <size>${total}</size>\n${entries.join('')}</r>\n`;
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  let names;
  try {
    names = fs.readdirSync(opts.source, { withFileTypes: true }).filter((e) => e.isFile()).map((e) => e.name).sort();
  } catch (e) {
    fail(`cannot read ${opts.source}: ${e.code || e.message}`);
  }
  if (!names.length) fail(`${opts.source} holds no files to publish`);
  const bad = names.filter((n) => !FILE_NAME.test(n));
  if (bad.length) fail(`file names the clients cannot store: ${bad.join(', ')} (letters, digits, "._-" only)`);

  const dir = resourcesDir(opts.data);
  const current = currentVersion(dir);
  const version = opts.version || nextVersion(current);
  if (!VERSION.test(version)) fail(`bad version "${version}" (three numbers: 1.0.3)`, 2);
  if (current && !newer(version, current)) fail(`version ${version} is not newer than the current ${current}`);
  const target = path.join(dir, version);
  if (fs.existsSync(target)) fail(`version ${version} already exists in ${dir}`);

  fs.mkdirSync(path.join(dir, VERSION_FOLDER), { recursive: true });
  fs.mkdirSync(target);
  const files = names.map((name) => {
    const data = fs.readFileSync(path.join(opts.source, name));
    fs.writeFileSync(path.join(target, name), data);
    return { name, size: data.length, md5: crypto.createHash('md5').update(data).digest('hex') };
  });
  writeWhole(path.join(dir, VERSION_FOLDER, `${version}.xml`), versionXml(version, current || '0.0.0', files));
  writeWhole(path.join(dir, CURRENT), version);
  console.log(`published ${version} (${files.length} files, after ${current || 'none'}) in ${dir}`);
}

main();
