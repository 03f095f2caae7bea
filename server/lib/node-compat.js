'use strict';
// Pomelo 2.2.7 on current Node.js.
//
// Its hybrid connector sends on raw TCP sockets with `socket.write(msg, {binary: true}, cb)`:
// the object in the encoding slot was harmless on the Node.js of its day, but current Node.js
// throws ERR_INVALID_ARG_TYPE / ERR_UNKNOWN_ENCODING for it, which kills every TCP send.
// Drop a non-string encoding before it reaches net.Socket. Require this file before pomelo
// starts any server.
const TcpSocket = require('pomelo/lib/connectors/hybrid/tcpsocket');

const send = TcpSocket.prototype.send;
TcpSocket.prototype.send = function (msg, encoding, cb) {
  if (typeof encoding === 'function') return send.call(this, msg, undefined, encoding);
  if (typeof encoding !== 'string') encoding = undefined;
  return send.call(this, msg, encoding, cb);
};
