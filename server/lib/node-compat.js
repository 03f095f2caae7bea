'use strict';
// Pomelo 2.2.7 on current Node.js.
//
// Its hybrid connector sends on raw TCP sockets with `socket.write(msg, {binary: true}, cb)`:
// the object in the encoding slot was harmless on the Node.js of its day, but current Node.js
// throws ERR_INVALID_ARG_TYPE / ERR_UNKNOWN_ENCODING for it, which kills every TCP send.
// Drop a non-string encoding before it reaches net.Socket. Client connections run without
// Nagle's algorithm (the connector's setNoDelay); what one tick sends to a client (a round of
// pushes, an answer and the pushes it causes) still leaves in one system call. Require this
// file before pomelo is loaded.
const TcpSocket = require('pomelo/lib/connectors/hybrid/tcpsocket');

// Gathers everything written to socket in this tick into one system call.
const corked = new WeakSet();
function corkForTick(socket) {
  if (corked.has(socket)) return;
  corked.add(socket);
  socket.cork();
  process.nextTick(() => { corked.delete(socket); socket.uncork(); });
}

const send = TcpSocket.prototype.send;
TcpSocket.prototype.send = function (msg, encoding, cb) {
  if (this._socket) corkForTick(this._socket);
  if (typeof encoding === 'function') return send.call(this, msg, undefined, encoding);
  if (typeof encoding !== 'string') encoding = undefined;
  return send.call(this, msg, encoding, cb);
};

// Pomelo and its protocol package build buffers with the deprecated `new Buffer()`. Until
// Node.js has shown that warning once, it inspects the caller's stack on each of the first
// 10,000 such calls from installed packages (about a quarter of a second of every server's
// first minutes). Count the warning as shown, without printing it.
{
  const quiet = process.noDeprecation;
  process.noDeprecation = true;
  new Buffer(0);
  process.noDeprecation = quiet;
}

// Internal links: the rpc sockets between servers (pomelo-rpc) and the master's links to its
// monitors (pomelo-admin). Both libraries take the `net` module at load time and open plain
// sockets, so Nagle's algorithm holds every small reply until the peer's delayed ACK (about
// 40 ms each way on loopback), and their servers listen on every interface. Hand those two
// libraries a `net` whose sockets send at once and whose servers listen on this server's own
// host from the layout (bindInternalTo) unless they name one. Their MQTT framing writes each
// message in several small pieces; the pieces written in one tick leave in one system call.
// A port they cannot listen on is told to onInternalListenError first (the master exits
// without a word on it).
const Module = require('module');
const net = require('net');

const INTERNAL = /[\\/]node_modules[\\/](pomelo-rpc|pomelo-admin)[\\/]/;
let internalHost = '127.0.0.1';
let listenError = () => {};

// Sends at once, and gathers what one tick writes into one system call.
function internal(socket) {
  socket.setNoDelay(true);
  const write = socket.write;
  socket.write = function (...args) { corkForTick(this); return write.apply(this, args); };
  return socket;
}

class InternalServer extends net.Server {
  constructor(...args) {
    super(...args);
    this.on('connection', internal);
    this.on('error', (e) => { if (e.syscall === 'listen') listenError(e); });
  }

  listen(...args) {
    if (typeof args[0] === 'number' && (args.length === 1 || typeof args[1] === 'function')) args.splice(1, 0, internalHost);
    return super.listen(...args);
  }
}

const internalNet = Object.assign(Object.create(net), {
  Server: InternalServer,
  createServer: (...args) => new InternalServer(...args),
  createConnection: (...args) => internal(net.createConnection(...args)),
  connect: (...args) => internal(net.connect(...args)),
});

// pomelo-rpc's MQTT connections gather what one turn of the event loop publishes into one packet
// (rpc-batch.js).
const RPC = /[\\/]node_modules[\\/]pomelo-rpc[\\/]/;
const batchedMqtt = new Map(); // the module pomelo-rpc loads -> its batching form

const load = Module._load;
Module._load = function (request, parent, ...rest) {
  if (request === 'net' && parent && INTERNAL.test(parent.filename)) return internalNet;
  if (request === 'mqtt-connection' && parent && RPC.test(parent.filename)) {
    const mqtt = load.call(this, request, parent, ...rest);
    if (!batchedMqtt.has(mqtt)) batchedMqtt.set(mqtt, require('./rpc-batch').wrapModule(mqtt));
    return batchedMqtt.get(mqtt);
  }
  return load.call(this, request, parent, ...rest);
};

module.exports = {
  /// The host the internal links of this process listen on (its layout entry's "host").
  bindInternalTo(host) { if (typeof host === 'string' && host) internalHost = host; },
  /// fn(error) hears of an internal port that cannot be listened on.
  onInternalListenError(fn) { listenError = fn; },
};

// A connection whose requests are refused for being over its limit is not read for a while:
// otherwise a client that keeps thousands of requests in flight has the connector spend all
// its time refusing them, and the others' requests wait. The TCP socket under a session of the
// hybrid connector is session.__socket__ (the connector's socket) .socket (its package
// reader) ._socket.
const paused = new WeakSet();

function tcpSocketOf(session) {
  const reader = session && session.__socket__ && session.__socket__.socket;
  return reader && reader._socket instanceof net.Socket ? reader._socket : null;
}

/// Stops reading the session's connection for ms milliseconds (no-op for a closed or unknown one,
/// and while the socket still hands out what it read during the last pause: that is refused in
/// one go, not one piece per pause).
module.exports.pauseReading = function pauseReading(session, ms) {
  const sock = tcpSocketOf(session);
  if (!sock || sock.destroyed || paused.has(sock) || sock.readableLength > 0) return;
  paused.add(sock);
  sock.pause();
  setTimeout(() => { paused.delete(sock); if (!sock.destroyed) sock.resume(); }, ms).unref();
};
