'use strict';
// The client's configuration tables are read by member position, and JSON.parse reorders
// integer-like keys. This reader keeps every object as an array of [key, value] pairs in file
// order (wrapped in OrderedObject) and marks numbers written with a point or exponent as reals.

class OrderedObject {
  constructor(entries) { this.entries = entries; }
  get(key) { const e = this.entries.find(([k]) => k === key); return e ? e[1] : undefined; }
}

class Real {
  constructor(value) { this.value = value; }
}

function parse(text, file = 'json') {
  let i = 0;
  const fail = (what) => { throw new Error(`${file}: ${what} at offset ${i}`); };
  const ws = () => { while (i < text.length && ' \t\r\n'.includes(text[i])) i++; };
  function value() {
    ws();
    const c = text[i];
    if (c === '{') {
      i++; const entries = []; ws();
      if (text[i] === '}') { i++; return new OrderedObject(entries); }
      for (;;) {
        ws(); if (text[i] !== '"') fail('expected a member name');
        const key = str(); ws();
        if (text[i] !== ':') fail('expected ":"');
        i++; entries.push([key, value()]); ws();
        if (text[i] === ',') { i++; continue; }
        if (text[i] === '}') { i++; return new OrderedObject(entries); }
        fail('expected "," or "}"');
      }
    }
    if (c === '[') {
      i++; const arr = []; ws();
      if (text[i] === ']') { i++; return arr; }
      for (;;) {
        arr.push(value()); ws();
        if (text[i] === ',') { i++; continue; }
        if (text[i] === ']') { i++; return arr; }
        fail('expected "," or "]"');
      }
    }
    if (c === '"') return str();
    const m = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(text.slice(i, i + 64));
    if (m) {
      i += m[0].length;
      const n = Number(m[0]);
      return (m[2] || m[3]) ? new Real(n) : n;
    }
    for (const [word, v] of [['true', true], ['false', false], ['null', null]]) {
      if (text.startsWith(word, i)) { i += word.length; return v; }
    }
    return fail('unexpected character');
  }
  function str() {
    const start = i;
    i++;
    while (i < text.length && text[i] !== '"') { if (text[i] === '\\') i++; i++; }
    if (i >= text.length) fail('unterminated string');
    i++;
    return JSON.parse(text.slice(start, i));
  }
  const v = value(); ws();
  if (i !== text.length) fail('trailing text');
  return v;
}

module.exports = { parse, OrderedObject, Real };
