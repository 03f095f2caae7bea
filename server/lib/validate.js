'use strict';
// Request members arrive as JSON strings ("mapId": "1"); numbers are tolerated. Every reader
// returns undefined for a missing or malformed member so handlers answer BAD_REQUEST and
// change nothing.

const INT = /^-?\d{1,15}$/;
const DEC = /^-?(\d{1,15}(\.\d{0,9})?|\.\d{1,9})$/;

function int(body, key, min = -Infinity, max = Infinity) {
  if (!body || typeof body !== 'object') return undefined;
  const v = body[key];
  let n;
  if (typeof v === 'number' && Number.isInteger(v)) n = v;
  else if (typeof v === 'string' && INT.test(v)) n = Number(v);
  else return undefined;
  return n >= min && n <= max ? n : undefined;
}

function num(body, key, min = -Infinity, max = Infinity) {
  if (!body || typeof body !== 'object') return undefined;
  const v = body[key];
  let n;
  if (typeof v === 'number' && Number.isFinite(v)) n = v;
  else if (typeof v === 'string' && DEC.test(v)) n = Number(v);
  else return undefined;
  return n >= min && n <= max ? n : undefined;
}

// An id made of digits only (uids, room ids), returned as its canonical text.
function id(body, key) {
  const n = int(body, key, 0, 999999999999);
  return n === undefined ? undefined : String(n);
}

function text(body, key, maxLen = 128) {
  if (!body || typeof body !== 'object') return undefined;
  const v = body[key];
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v !== 'string' || v.length === 0 || v.length > maxLen) return undefined;
  // Control characters never belong in ids or names.
  if (/[\u0000-\u001f\u007f]/.test(v)) return undefined;
  return v;
}

module.exports = { int, num, id, text };
