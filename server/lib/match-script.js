'use strict';
// The arena script of one match: "onBroadcast" entries (kind,field,...) with their time in
// seconds after the characters are released. Built only from names the map template holds,
// so every tile, waypoint, gold group and bomb template exists on the client.

function pick(list, rng) { return list[Math.floor(rng() * list.length)]; }

function sample(list, n, rng) {
  const copy = list.slice();
  for (let i = copy.length - 1; i > 0; i--) { const j = Math.floor(rng() * (i + 1)); [copy[i], copy[j]] = [copy[j], copy[i]]; }
  return copy.slice(0, n);
}

function build(map, seconds, rng = Math.random) {
  const out = [];
  const at = (t, entry) => { if (t >= 0 && t < seconds) out.push({ at: Math.round(t * 1000) / 1000, entry }); };
  const positions = Array.from({ length: map.items }, (_, i) => i);

  // Item boxes: a full refresh at the start, then a few every 12 s.
  if (positions.length) {
    at(0, ['0', '0', ...positions].join(','));
    for (let t = 12; t < seconds; t += 12) at(t, ['0', '0', ...sample(positions, Math.min(4, positions.length), rng)].join(','));
  }
  // Gold spreads along the "G" groups, in turn.
  for (let t = 1, i = 0; map.goldGroups.length && t < seconds; t += 7, i++) {
    at(t, `1,${map.goldGroups[i % map.goldGroups.length].name},0.3`);
  }
  // Bomb salvos.
  for (let t = 15, i = 0; map.bombs.length && t < seconds; t += 20, i++) {
    at(t, `2,${i + 1},4,30,${map.bombs[i % map.bombs.length]}`);
  }
  // Moving tiles travel their waypoint loops from early on, 2 units per second, 1 s at each.
  map.movers.forEach((m, i) => at(seconds * 0.1 + i, ['5', m.tile, '2', '4', '1', ...m.waypoints].join(',')));
  // Tiles: breaking tiles ("TG_n") break on their own and moving tiles stay out of the rest.
  const moving = new Set(map.movers.map((m) => m.tile));
  let tiles = map.tiles.filter((t) => !/^TG_/.test(t.name) && !moving.has(t.name));
  const take = (n) => {
    const chosen = sample(tiles, Math.min(n, tiles.length), rng);
    tiles = tiles.filter((t) => !chosen.includes(t));
    return chosen;
  };
  // Conveyors from a quarter of the match, restored (which also stops them) at 60 %.
  for (const t of take(3)) {
    at(seconds * 0.25, `3,${t.name},${Math.floor(rng() * 4)},2`);
    at(seconds * 0.6, `4,${t.name},,1`);
  }
  // Drops at 40 %, restored 8 s later (or near the end of the match on short matches).
  for (const t of take(2)) {
    at(seconds * 0.4, `4,${t.name},,0`);
    at(Math.min(seconds * 0.4 + 8, seconds * 0.95), `4,${t.name},,1`);
  }
  // A tile takes another model at half time and its plain one back at 85 %.
  if (map.replacements.length) {
    for (const t of take(1)) {
      at(seconds * 0.5, `4,${t.name},${pick(map.replacements, rng)},1`);
      at(seconds * 0.85, `4,${t.name},${map.baseTile},1`);
    }
  }
  out.sort((a, b) => a.at - b.at);
  return out;
}

module.exports = { build, pick, sample };
