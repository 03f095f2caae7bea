'use strict';
// The servers' log files are log4js rolling file streams, which write one line at a time: a line
// logged while the previous one is still being written waits for it, and every line is a write
// of its own to the file, with its completion coming back to the event loop. A frontend that
// logs a line per log-in spent a good part of a burst there. The lines waiting together go out
// as one write (the stream's own write still counts their size and rolls the file).
const RollingFileStream = require('log4js/lib/streams/BaseRollingFileStream');

RollingFileStream.prototype._writev = function writev(chunks, callback) {
  const bytes = Buffer.concat(chunks.map(({ chunk, encoding }) => (Buffer.isBuffer(chunk) ? chunk : Buffer.from(chunk, encoding))));
  this._write(bytes, 'buffer', callback);
};
