'use strict';
// A raw Pomelo TCP client on pomelo-protocol, for the tests and the load benchmark:
// handshake, ack after the answer, heartbeats, requests by id, pushes (routes compressed by
// the server's dictionary are expanded), kick.
const net = require('net');
const { EventEmitter } = require('events');
const { Package, Message, strencode, strdecode } = require('pomelo-protocol');

class PomeloClient extends EventEmitter {
  // localAddress: the loopback address to connect from (each benchmark client has its own);
  // dictVersion: the version of the route dictionary the client says it holds.
  constructor({ timeoutMs = 5000, localAddress, dictVersion } = {}) {
    super();
    this.timeoutMs = timeoutMs;
    this.localAddress = localAddress;
    this.dictVersion = dictVersion;
    this.nextId = 1;
    this.pending = new Map();
    this.buf = Buffer.alloc(0);
    this.codeToRoute = {};
    this.pushes = [];
    this.waiters = [];
  }

  connect(host, port, localAddress = this.localAddress) {
    return new Promise((resolve, reject) => {
      const sock = net.connect(localAddress ? { host, port, localAddress } : { host, port });
      this.sock = sock;
      sock.setNoDelay(true);
      const fail = (e) => { reject(e); };
      sock.once('error', fail);
      sock.on('data', (d) => this.onData(d));
      sock.on('close', () => this.onClose());
      sock.on('error', (e) => this.emit('socketError', e));
      sock.once('connect', () => {
        sock.removeListener('error', fail);
        this.handshakeDone = (data) => resolve(data);
        this.handshakeFail = reject;
        const sys = { type: 'node-test', version: '0.1', ...(this.dictVersion === undefined ? {} : { dictVersion: this.dictVersion }) };
        this.writePackage(Package.TYPE_HANDSHAKE, strencode(JSON.stringify({ sys, user: {} })));
      });
    });
  }

  writePackage(type, body) {
    if (this.sock && !this.sock.destroyed) this.sock.write(Buffer.from(Package.encode(type, body)));
  }

  writeRaw(bytes) { this.sock.write(Buffer.from(bytes)); }

  onData(d) {
    this.buf = Buffer.concat([this.buf, d]);
    while (this.buf.length >= 4) {
      const len = (this.buf[1] << 16) | (this.buf[2] << 8) | this.buf[3];
      if (this.buf.length < 4 + len) break;
      const type = this.buf[0];
      const body = this.buf.subarray(4, 4 + len);
      this.buf = this.buf.subarray(4 + len);
      this.onPackage(type, body);
    }
  }

  onPackage(type, body) {
    if (type === Package.TYPE_HANDSHAKE) {
      const data = JSON.parse(strdecode(body));
      if (data.code !== 200) { this.handshakeFail(new Error(`handshake refused: ${data.code}`)); return; }
      if (data.sys && data.sys.dict) for (const [route, code] of Object.entries(data.sys.dict)) this.codeToRoute[code] = route;
      this.heartbeat = data.sys && data.sys.heartbeat;
      this.writePackage(Package.TYPE_HANDSHAKE_ACK);
      this.handshakeDone(data);
    } else if (type === Package.TYPE_HEARTBEAT) {
      if (this.heartbeat) {
        clearTimeout(this.hbTimer);
        this.hbTimer = setTimeout(() => this.writePackage(Package.TYPE_HEARTBEAT), this.heartbeat * 1000);
        this.hbTimer.unref();
      }
    } else if (type === Package.TYPE_DATA) {
      const msg = Message.decode(body);
      let route = msg.route;
      if (msg.compressRoute) route = this.codeToRoute[route];
      const payload = JSON.parse(strdecode(msg.body));
      if (msg.type === Message.TYPE_RESPONSE) {
        const p = this.pending.get(msg.id);
        if (p) { this.pending.delete(msg.id); clearTimeout(p.timer); p.resolve(payload); }
      } else if (msg.type === Message.TYPE_PUSH) {
        const push = { route, body: payload, at: Date.now() };
        this.pushes.push(push);
        this.emit('push', push);
        this.waiters = this.waiters.filter((w) => { if (w.match(push)) { clearTimeout(w.timer); w.resolve(push); return false; } return true; });
      }
    } else if (type === Package.TYPE_KICK) {
      this.kicked = JSON.parse(strdecode(body));
      this.emit('kick', this.kicked);
    }
  }

  onClose() {
    this.closed = true;
    clearTimeout(this.hbTimer);
    for (const p of this.pending.values()) { clearTimeout(p.timer); p.reject(new Error('connection closed')); }
    this.pending.clear();
    this.emit('close');
  }

  request(route, body = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { this.pending.delete(id); reject(new Error(`${route}: no response`)); }, this.timeoutMs);
      this.pending.set(id, { resolve, reject, timer });
      const msg = Message.encode(id, Message.TYPE_REQUEST, 0, route, strencode(JSON.stringify(body)));
      this.writePackage(Package.TYPE_DATA, msg);
    });
  }

  // The first push (already received or still to come) on route that satisfies pred.
  waitPush(route, pred = () => true, timeoutMs = this.timeoutMs, since = 0) {
    const match = (p) => p.route === route && p.seen !== true && pred(p.body);
    const have = this.pushes.slice(since).find(match);
    if (have) { have.seen = true; return Promise.resolve(have); }
    return new Promise((resolve, reject) => {
      const w = { match, resolve: (p) => { p.seen = true; resolve(p); } };
      w.timer = setTimeout(() => { this.waiters = this.waiters.filter((x) => x !== w); reject(new Error(`no push ${route} within ${timeoutMs} ms`)); }, timeoutMs);
      this.waiters.push(w);
    });
  }

  pushesOn(route) { return this.pushes.filter((p) => p.route === route); }

  close() {
    clearTimeout(this.hbTimer);
    if (this.sock) this.sock.destroy();
  }
}

// The whole log-in chain: gate, connector, city. Answers the client and the account.
async function login(host, port, device, opts = {}) {
  const gate = new PomeloClient(opts);
  await gate.connect(host, port);
  const entry = await gate.request('gate.gateHandler.getEntryByDevice', { deviceInfo: device });
  if (entry.code !== 200) throw new Error(`getEntryByDevice: ${entry.code}`);
  const q = await gate.request('gate.gateHandler.queryEntry', { name: entry.name, password: entry.password });
  gate.close();
  if (q.code !== 200) throw new Error(`queryEntry: ${q.code}`);
  const c = new PomeloClient(opts);
  await c.connect(q.host, Number(q.port));
  const e = await c.request('connector.entryHandler.entry', { uid: q.uid });
  if (e.code !== 200) throw new Error(`entry: ${e.code}`);
  const info = await c.request('city.cityHandler.getPlayerInfo', { uid: q.uid });
  if (info.code !== 200) throw new Error(`getPlayerInfo: ${info.code}`);
  c.uid = q.uid;
  c.info = info;
  return c;
}

module.exports = { PomeloClient, login };
