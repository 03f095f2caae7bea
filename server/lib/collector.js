'use strict';
// The analytics collector of the local server: the clients' analytics sink posts
// {"events": [...]} to POST /events. An event is {appKey, channel, device, session, seq, time,
// name, params}; params maps names to integers or reals, in the order the client added them.
// A request is checked whole and stored whole (one transaction) or not at all, in the server's
// SQLite database. An event seen before (same session and seq) is stored once, so a client may
// send a batch again after an answer it did not get.
const http = require('http');
const { parse, OrderedObject, Real } = require('./ordered-json');

const MAX_BODY = 256 * 1024; // bytes; the client posts batches of 50 events of well under 1 KiB
const MAX_EVENTS = 500;
const MAX_PARAMS = 32;
const NAME = /^[A-Za-z][A-Za-z0-9_]{0,63}$/;
const KEY = /^[0-9a-fA-F]{32}$/;
const TEXT = /^[\x20-\x7e]{1,128}$/;

class BadRequest extends Error {}

function need(ok, what) { if (!ok) throw new BadRequest(what); }

// The params object as stored: JSON with reals written with a point, so readers tell 2.0 from 2.
function paramsText(params, where) {
  need(params instanceof OrderedObject, `${where}.params must be an object`);
  need(params.entries.length <= MAX_PARAMS, `${where}.params has more than ${MAX_PARAMS} members`);
  const seen = new Set();
  const parts = params.entries.map(([k, v]) => {
    need(NAME.test(k) && !seen.has(k), `${where}.params: bad or repeated name "${k}"`);
    seen.add(k);
    if (v instanceof Real) {
      need(Number.isFinite(v.value), `${where}.params.${k} is not a finite number`);
      return `${JSON.stringify(k)}:${Number.isInteger(v.value) ? v.value.toFixed(1) : String(v.value)}`;
    }
    need(Number.isSafeInteger(v), `${where}.params.${k} must be an integer or a real`);
    return `${JSON.stringify(k)}:${v}`;
  });
  return `{${parts.join(',')}}`;
}

// The rows of one request, or a BadRequest naming the first fault.
function rows(body) {
  need(body instanceof OrderedObject, 'the body must be a JSON object');
  const events = body.get('events');
  need(Array.isArray(events) && events.length > 0 && events.length <= MAX_EVENTS, `"events" must be a list of 1 to ${MAX_EVENTS} events`);
  return events.map((e, n) => {
    const where = `events[${n}]`;
    need(e instanceof OrderedObject, `${where} must be an object`);
    const text = (k, re = TEXT) => { const v = e.get(k); need(typeof v === 'string' && re.test(v), `${where}.${k} missing or malformed`); return v; };
    const int = (k) => { const v = e.get(k); need(Number.isSafeInteger(v) && v >= 0, `${where}.${k} missing or not a whole number`); return v; };
    return {
      appKey: text('appKey', KEY), channel: text('channel'), device: text('device'), session: text('session'),
      seq: int('seq'), time: int('time'), name: text('name', NAME), params: paramsText(e.get('params'), where),
    };
  });
}

class Collector {
  constructor(db, log = () => {}) {
    this.db = db;
    this.log = log;
    db.exec(`
      CREATE TABLE IF NOT EXISTS analytics_events (
        id INTEGER PRIMARY KEY,
        app_key TEXT NOT NULL,
        channel TEXT NOT NULL,
        device TEXT NOT NULL,
        session TEXT NOT NULL,
        seq INTEGER NOT NULL,
        client_time INTEGER NOT NULL,
        name TEXT NOT NULL,
        params TEXT NOT NULL,
        received INTEGER NOT NULL,
        UNIQUE (session, seq)
      );`);
    const insert = db.prepare(`INSERT OR IGNORE INTO analytics_events
      (app_key, channel, device, session, seq, client_time, name, params, received) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    this.storeTx = db.transaction((list, now) => {
      let stored = 0;
      for (const r of list) stored += insert.run(r.appKey, r.channel, r.device, r.session, r.seq, r.time, r.name, r.params, now).changes;
      return stored;
    });
    this.server = http.createServer((req, res) => this.handle(req, res));
  }

  handle(req, res) {
    const answer = (status, body) => {
      res.writeHead(status, { 'Content-Type': 'application/json', Connection: 'close' });
      res.end(JSON.stringify(body));
    };
    if (req.url !== '/events') return answer(404, { error: 'not found' });
    if (req.method !== 'POST') return answer(405, { error: 'POST only' });
    if (Number(req.headers['content-length']) > MAX_BODY) { req.resume(); return answer(413, { error: `body above ${MAX_BODY} bytes` }); }
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (chunk) => {
      if (done) return;
      size += chunk.length;
      if (size > MAX_BODY) { done = true; answer(413, { error: `body above ${MAX_BODY} bytes` }); req.destroy(); return; }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (done) return;
      done = true;
      let list;
      try {
        list = rows(parse(Buffer.concat(chunks).toString('utf8'), 'request'));
      } catch (e) {
        // A malformed body, including one nested deeply enough to exhaust the parser.
        return answer(400, { error: e instanceof BadRequest ? e.message : `not JSON: ${e.message}` });
      }
      try {
        const stored = this.storeTx(list, Date.now());
        answer(200, { stored });
      } catch (e) {
        this.log(`collector: storing failed: ${e.message}`);
        answer(503, { error: 'storing failed' });
      }
    });
  }

  listen(port, host) {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, host, () => { this.server.off('error', reject); resolve(this.server.address().port); });
    });
  }

  close() { return new Promise((resolve) => this.server.close(() => resolve())); }

  // Every stored event, oldest first, with its params parsed (reals stay reals in the text).
  events() {
    return this.db.prepare(`SELECT app_key AS appKey, channel, device, session, seq, client_time AS time, name, params
      FROM analytics_events ORDER BY id`).all();
  }
}

// Starts the collector of a server process on `host`, port base + settings.collectorPortOffset.
function start(db, settings, host, log) {
  const collector = new Collector(db, log);
  const port = settings.portBase + settings.collectorPortOffset;
  collector.listen(port, host).then(
    () => log(`collector listening on ${host}:${port}`),
    (e) => log(`collector cannot listen on ${host}:${port}: ${e.message}`));
  return collector;
}

module.exports = { Collector, start, MAX_BODY };
