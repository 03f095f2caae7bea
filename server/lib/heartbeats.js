'use strict';
// Pomelo's connector answers every client heartbeat at once, so a client that answers at once
// too (careless or hostile) starts a ping-pong that costs the server what no request limit
// counts. This wraps a connector's heartbeat command: a connection is answered at most once per
// half interval; earlier heartbeats are dropped and each takes a token from the connection's
// bucket (refilled at one token per interval), and a connection whose bucket runs dry is closed
// with a log line. A client that keeps to the interval never drops one.
const { TokenBuckets } = require('./limits');

function limitHeartbeats(connector, { burst, log }) {
  const command = connector.heartbeat;
  if (!command || !command.heartbeat) return connector; // heartbeats are off
  const intervalMs = command.heartbeat;
  const answered = new Map(); // socket id -> time of the last answer
  const drops = new TokenBuckets(1000 / intervalMs, burst);
  const answer = command.handle;
  command.handle = function handle(socket) {
    const now = Date.now();
    const last = answered.get(socket.id);
    if (last === undefined) socket.once('disconnect', () => answered.delete(socket.id));
    if (last === undefined || now - last >= intervalMs / 2) {
      answered.set(socket.id, now);
      return answer.call(this, socket);
    }
    if (drops.take(socket.id)) return undefined;
    const ip = socket.remoteAddress && socket.remoteAddress.ip;
    log(`connection ${socket.id} from ${ip} keeps sending heartbeats faster than every ${intervalMs / 2000} s; closed`);
    answered.delete(socket.id);
    socket.disconnect();
    return undefined;
  };
  return connector;
}

module.exports = { limitHeartbeats };
