'use strict';
// The internal rpc links (pomelo-rpc over MQTT) send every call and every answer as an MQTT
// packet of its own, and parsing and writing a packet costs far more than its JSON: in a burst
// of log-ins most of a frontend's rpc time went there. What one turn of the event loop publishes
// on a link leaves as one packet on the topic BATCH, the messages' JSON texts joined by newlines
// (JSON text never holds a raw newline); the other end hands each text to pomelo-rpc as the
// packet it would have been, so calls, answers and errors stay one by one and in order.
const BATCH = 'rpc batch';

/// Makes connection (an mqtt-connection of pomelo-rpc) batch its "rpc" packets.
function batching(connection) {
  const publish = connection.publish;
  const emit = connection.emit;
  let pending = [];

  const flush = () => {
    const texts = pending;
    pending = [];
    if (!texts.length || connection.destroyed) return;
    if (texts.length === 1) publish.call(connection, { topic: 'rpc', payload: texts[0] });
    else publish.call(connection, { topic: BATCH, payload: texts.join('\n') });
  };

  connection.publish = function (packet, cb) {
    if (packet && packet.topic === 'rpc' && typeof packet.payload === 'string' && !cb) {
      if (!pending.length) setImmediate(flush);
      pending.push(packet.payload);
      return;
    }
    flush(); // what was published before goes first
    publish.call(this, packet, cb);
  };

  connection.emit = function (event, packet, ...rest) {
    if (event !== 'publish' || !packet || packet.topic !== BATCH) return emit.call(this, event, packet, ...rest);
    for (const text of String(packet.payload).split('\n')) emit.call(this, 'publish', { ...packet, topic: 'rpc', payload: text });
    return true;
  };
  return connection;
}

/// The mqtt-connection module as pomelo-rpc should see it: its connections batch.
function wrapModule(MqttCon) {
  return Object.assign(function connection(...args) { return batching(MqttCon(...args)); }, MqttCon);
}

module.exports = { batching, wrapModule, BATCH };
