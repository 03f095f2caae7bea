'use strict';
// Pomelo's connector builds its handshake answer (the heartbeat interval and the route
// dictionary, written out three times) as JSON and a fresh package for every connection; in a
// burst of log-ins that is a good part of a frontend's work. Without a handshake hook, client
// check, protobuf or crypto the answer depends only on whether the client already holds the
// current dictionary, so each of those two answers is built once, by Pomelo's own code, and its
// bytes are sent to every later connection of that kind.

/// Wraps a hybrid connector's handshake command of app; connectors with options the answer
/// depends on are left as they are.
function cacheHandshakes(connector, app) {
  const command = connector.handshake;
  if (!command || command.userHandshake || command.checkClient || command.useProtobuf || command.useCrypto) return connector;
  const answer = command.handle;
  const built = new Map(); // whether the client holds the current dictionary -> the package
  command.handle = function handle(socket, msg) {
    const sys = msg && msg.sys;
    if (!sys || typeof sys !== 'object' || app.components.__decodeIO__protobuf__) return answer.call(this, socket, msg);
    const key = Boolean(command.useDict) && sys.dictVersion === app.components.__dictionary__.getVersion();
    const pkg = built.get(key);
    if (pkg) {
      process.nextTick(() => socket.handshakeResponse(pkg));
      return undefined;
    }
    // Pomelo answers through socket.handshakeResponse: keep what it sends.
    const keeper = Object.create(socket, {
      handshakeResponse: { value: (bytes) => { built.set(key, bytes); socket.handshakeResponse(bytes); } },
    });
    return answer.call(this, keeper, msg);
  };
  return connector;
}

module.exports = { cacheHandshakes };
