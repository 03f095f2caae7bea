'use strict';
// Reads the client's content at server start (never copied into server/): the skin table,
// the error table, maps.json and the map templates with their markers. Everything the server
// later names on the wire (skins, tiles, waypoints, gold groups, fish, bomb templates) comes
// from here, so every name exists on the client.
const fs = require('fs');
const path = require('path');
const { parse, OrderedObject, Real } = require('./ordered-json');
const codes = require('./errors');

class ContentError extends Error {}

function readOrdered(file) {
  let text;
  try { text = fs.readFileSync(file, 'utf8'); } catch (e) { throw new ContentError(`cannot read ${file}: ${e.code || e.message}`); }
  try { return parse(text, file); } catch (e) { throw new ContentError(e.message); }
}

function topArrays(obj, file) {
  if (!(obj instanceof OrderedObject)) throw new ContentError(`${file}: top level is not a JSON object`);
  return obj.entries.filter(([, v]) => Array.isArray(v));
}

const isInt = (v) => typeof v === 'number' && Number.isInteger(v);
const isText = (v) => typeof v === 'string' || v === null;

// SkinConfig.json: one object per role, 1 header member then 11 members per skin.
function loadSkins(file) {
  const roles = [];
  for (const [arrName, arr] of topArrays(readOrdered(file), file)) {
    for (const row of arr) {
      if (!(row instanceof OrderedObject)) continue;
      const e = row.entries;
      const where = (k) => `${file}: role ${roles.length} ("${arrName}") member "${e[k][0]}"`;
      if (e.length === 0 || !isInt(e[0][1])) throw new ContentError(`${file}: role ${roles.length} has no integer header`);
      const skins = [];
      for (let k = 1; k + 11 <= e.length; k += 11) {
        const vals = e.slice(k, k + 11).map(([, v]) => v);
        if (!isInt(vals[0])) throw new ContentError(`${where(k)} (skin id) is not an integer`);
        for (let t = 1; t <= 8; t++) if (!isText(vals[t])) throw new ContentError(`${where(k + t)} is not a text`);
        if (!isInt(vals[9])) throw new ContentError(`${where(k + 9)} (type) is not an integer`);
        if (!isInt(vals[10])) throw new ContentError(`${where(k + 10)} (sellNum) is not an integer`);
        skins.push({ id: vals[0], prefab: vals[1], type: vals[9], sellNum: vals[10] });
      }
      roles.push(skins);
    }
  }
  return roles;
}

// ErrorInfo.json: code, type, info by position; a short row keeps the previous row's values.
function loadErrors(file) {
  const table = new Map();
  let prev = [0, 0, ''];
  for (const [, arr] of topArrays(readOrdered(file), file)) {
    for (const row of arr) {
      if (!(row instanceof OrderedObject)) continue;
      const vals = prev.slice();
      row.entries.slice(0, 3).forEach(([, v], k) => { vals[k] = v; });
      if (!isInt(vals[0]) || !isInt(vals[1]) || !isText(vals[2])) throw new ContentError(`${file}: entry ${table.size} has a member of the wrong kind`);
      if (table.has(vals[0])) throw new ContentError(`${file}: code ${vals[0]} appears twice`);
      table.set(vals[0], { type: vals[1], info: vals[2] });
      prev = vals;
    }
  }
  return table;
}

// ---- map templates ---------------------------------------------------------------------

function quatFromEuler([x = 0, y = 0, z = 0]) {
  // Applied Z, then X, then Y (q = qy * qx * qz).
  const r = Math.PI / 360;
  const axis = (ax, a) => { const s = Math.sin(a * r), c = Math.cos(a * r); return [ax === 0 ? s : 0, ax === 1 ? s : 0, ax === 2 ? s : 0, c]; };
  return qmul(qmul(axis(1, y), axis(0, x)), axis(2, z));
}
function qmul([ax, ay, az, aw], [bx, by, bz, bw]) {
  return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
    aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz];
}
function qrot([qx, qy, qz, qw], [vx, vy, vz]) {
  const tx = 2 * (qy * vz - qz * vy), ty = 2 * (qz * vx - qx * vz), tz = 2 * (qx * vy - qy * vx);
  return [vx + qw * tx + (qy * tz - qz * ty), vy + qw * ty + (qz * tx - qx * tz), vz + qw * tz + (qx * ty - qy * tx)];
}

const IDENTITY = { pos: [0, 0, 0], rot: [0, 0, 0, 1], scale: [1, 1, 1] };

function childWorld(parent, tr) {
  const p = (tr && tr.position) || [0, 0, 0];
  const r = quatFromEuler((tr && tr.rotation) || [0, 0, 0]);
  const s = (tr && tr.scale) || [1, 1, 1];
  const scaled = [p[0] * parent.scale[0], (p[1] || 0) * parent.scale[1], (p[2] || 0) * parent.scale[2]];
  const off = qrot(parent.rot, scaled);
  return {
    pos: [parent.pos[0] + off[0], parent.pos[1] + off[1], parent.pos[2] + off[2]],
    rot: qmul(parent.rot, r),
    scale: [parent.scale[0] * s[0], parent.scale[1] * s[1], parent.scale[2] * s[2]],
  };
}

function readTemplate(resDir, resPath, cache) {
  if (cache.has(resPath)) return cache.get(resPath);
  const file = path.join(resDir, resPath + '.json');
  let node;
  try { node = JSON.parse(fs.readFileSync(file, 'utf8')); } catch (e) { throw new ContentError(`template "${resPath}" (${file}): ${e.code || e.message}`); }
  if (!node || typeof node !== 'object' || typeof node.name !== 'string') throw new ContentError(`template "${resPath}": root has no "name"`);
  cache.set(resPath, node);
  return node;
}

// Component types and layer of a node, including what its template brings.
function nodeTraits(resDir, node, cache, depth = 0) {
  let types = [], layer;
  if (node.template && depth < 8) {
    const base = nodeTraits(resDir, readTemplate(resDir, node.template, cache), cache, depth + 1);
    types = base.types; layer = base.layer;
  }
  for (const c of node.components || []) if (c && typeof c.type === 'string') types = types.concat(c.type);
  if (typeof node.layer === 'string') layer = node.layer;
  return { types, layer };
}

const trunc = (v) => Math.trunc(v + (v >= 0 ? 1e-6 : -1e-6));
// The client's gold position key of a ground point (x, z).
function goldKey(x, z) { return trunc(z) + 10000 * trunc(x); }

function loadMap(resDir, entry, log) {
  const cache = new Map();
  const root = readTemplate(resDir, entry.template, cache);
  const rootW = childWorld(IDENTITY, root.transform);
  const children = Array.isArray(root.children) ? root.children : [];
  const byName = (n) => children.find((c) => c && c.name === n);
  const kids = (n) => (n && Array.isArray(n.children) ? n.children.filter((c) => c && typeof c.name === 'string') : []);
  const world = (parentW, n) => childWorld(parentW, n.transform);

  // Tiles are the root's children that carry a Ground component (directly or by template).
  const tiles = [];
  const seen = new Set();
  for (const c of children) {
    if (!c || typeof c.name !== 'string') continue;
    if (nodeTraits(resDir, c, cache).types.includes('Ground')) tiles.push({ name: c.name, pos: world(rootW, c).pos });
  }
  if (tiles.length === 0) throw new ContentError(`map ${entry.template}: no child carries a Ground component`);
  for (const t of tiles) {
    if (seen.has(t.name)) throw new ContentError(`map ${entry.template}: tile name "${t.name}" appears twice`);
    seen.add(t.name);
  }

  const groupW = (n) => world(rootW, byName(n) || {});
  const P = byName('P'), M = byName('M'), I = byName('I'), G = byName('G'), B = byName('B');
  const seats = new Set(kids(P).map((c) => c.name).filter((n) => /^\d+$/.test(n)).map(Number));
  const waypoints = kids(M).map((c) => ({ name: c.name, pos: world(groupW('M'), c).pos }));
  const items = kids(I).length;
  const gW = groupW('G');
  const goldGroups = kids(G).map((g) => {
    const gw = world(gW, g);
    return {
      name: g.name,
      markers: kids(g).map((m) => {
        const p = world(gw, m).pos;
        const kind = /^-?\d+$/.test(m.name) ? Number(m.name) : 0;
        return { value: kind === 3 ? 30 : kind === 2 ? 20 : 10, key: goldKey(p[0], p[2]) };
      }),
    };
  }).filter((g) => g.markers.length > 0 && !g.name.includes(','));
  const fish = kids(B).map((c) => c.name).filter((n) => n !== '9' && !n.includes(','));

  const mapName = typeof entry.mapName === 'string' ? entry.mapName : entry.template.replace(/^DynamicLoad\//, '');
  const bombs = (Array.isArray(entry.bombs) ? entry.bombs : []).filter((b) => {
    if (typeof b !== 'string' || b.includes(',')) return false;
    const ok = fs.existsSync(path.join(resDir, 'DynamicLoad', 'Scene_Object', `${mapName}_${b}.json`));
    if (!ok) log(`map ${entry.template}: bomb template Scene_Object/${mapName}_${b} is missing; not used`);
    return ok;
  });
  // Moving tiles and their waypoint loops; models a tile may be given (each a template
  // below DynamicLoad/ that carries a Ground component) and the plain model that undoes it.
  const tileNames = new Set(tiles.map((t) => t.name));
  const wpNames = new Set(waypoints.map((w) => w.name));
  const movers = (Array.isArray(entry.movers) ? entry.movers : []).filter((m) => {
    const ok = m && tileNames.has(m.tile) && Array.isArray(m.waypoints) && m.waypoints.length >= 2 &&
      m.waypoints.every((w) => wpNames.has(w) && !String(w).includes(','));
    if (!ok) log(`map ${entry.template}: mover ${JSON.stringify(m)} names a tile or waypoint the map lacks; not used`);
    return ok;
  });
  const isTileTemplate = (res) => {
    if (typeof res !== 'string' || res === '' || res.includes(',')) return false;
    try { return nodeTraits(resDir, readTemplate(resDir, 'DynamicLoad/' + res, cache), cache).types.includes('Ground'); } catch (e) { return false; }
  };
  const baseTile = isTileTemplate(entry.baseTile) ? entry.baseTile : null;
  const replacements = baseTile ? (Array.isArray(entry.replacements) ? entry.replacements : []).filter((r) => {
    const ok = isTileTemplate(r);
    if (!ok) log(`map ${entry.template}: replacement ${JSON.stringify(r)} is no tile template; not used`);
    return ok;
  }) : [];
  return {
    id: entry.id,
    template: entry.template,
    mapName,
    skyName: typeof entry.skyName === 'string' ? entry.skyName : `Sky_2.0/sky_${entry.sky}`,
    roomTypes: Array.isArray(entry.roomTypes) ? entry.roomTypes.filter(isInt) : [0, 1],
    seatCount: seats.size,
    hasSeats: [0, 1, 2, 3, 4, 5].every((s) => seats.has(s)),
    tiles: tiles.filter((t) => !t.name.includes(',')),
    waypoints: waypoints.filter((w) => !w.name.includes(',')),
    movers,
    baseTile,
    replacements,
    items,
    goldGroups,
    fish,
    bombs,
  };
}

function loadMaps(contentDir, log) {
  const file = path.join(contentDir, 'maps.json');
  let doc;
  try { doc = JSON.parse(fs.readFileSync(file, 'utf8')); } catch (e) { throw new ContentError(`cannot read ${file}: ${e.code || e.message}`); }
  if (!doc || !Array.isArray(doc.maps)) throw new ContentError(`${file}: no "maps" list`);
  const resDir = path.join(contentDir, 'Resources');
  const maps = [];
  for (const entry of doc.maps) {
    if (!entry || !isInt(entry.id) || typeof entry.template !== 'string') throw new ContentError(`${file}: a map entry lacks "id" or "template"`);
    const m = loadMap(resDir, entry, log);
    if (!m.hasSeats) { log(`map ${m.template}: it lacks one of the start points P/0 .. P/5; not used`); continue; }
    maps.push(m);
  }
  return maps;
}

// Loads and checks everything; throws ContentError with a message meant for the operator.
function load(contentDir, log = () => {}) {
  const cfg = path.join(contentDir, 'StreamingAssets', 'Config');
  const roles = loadSkins(path.join(cfg, 'SkinConfig.json'));
  if (roles.length === 0 || roles.some((r) => r.length === 0)) throw new ContentError('SkinConfig.json: every role needs at least one skin');
  const skinRole = new Map();
  roles.forEach((skins, roleId) => skins.forEach((s) => {
    if (skinRole.has(s.id)) throw new ContentError(`SkinConfig.json: skin id ${s.id} is used by role ${skinRole.get(s.id)} and role ${roleId}; skin ids must be unique across roles because a purchase names only the skin`);
    skinRole.set(s.id, roleId);
  }));
  const errors = loadErrors(path.join(cfg, 'ErrorInfo.json'));
  const missing = Object.values(codes).filter((c) => c !== codes.OK && !errors.has(c));
  if (missing.length) throw new ContentError(`ErrorInfo.json lacks the server's result code(s) ${missing.join(', ')}`);
  const maps = loadMaps(contentDir, log);
  for (const type of [0, 1]) {
    if (!maps.some((m) => m.roomTypes.includes(type))) throw new ContentError(`maps.json: no usable map for room type ${type}`);
  }
  const skins = new Map();
  roles.forEach((list, roleId) => list.forEach((s) => skins.set(s.id, { ...s, roleId })));
  return { roles, skins, errors, maps };
}

module.exports = { load, loadSkins, loadErrors, loadMaps, goldKey, ContentError, Real };
