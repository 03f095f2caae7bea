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

const dist2 = (a, b) => (a[0] - b[0]) ** 2 + (a[2] - b[2]) ** 2;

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
  // Tiles: breaking tiles ("TG_n") stay out of the script, they break on their own.
  const tiles = map.tiles.filter((t) => !/^TG_/.test(t.name));
  if (tiles.length) {
    // Conveyors from a quarter of the match, restored (which also stops them) at 60 %.
    const conveyors = sample(tiles, Math.min(3, tiles.length), rng);
    conveyors.forEach((t) => {
      at(seconds * 0.25, `3,${t.name},${Math.floor(rng() * 4)},2`);
      at(seconds * 0.6, `4,${t.name},,1`);
    });
    // Drops at 40 %, restored 8 s later (or at the end of the match on short matches).
    const drops = sample(tiles.filter((t) => !conveyors.includes(t)), Math.min(2, Math.max(0, tiles.length - 3)), rng);
    drops.forEach((t) => {
      at(seconds * 0.4, `4,${t.name},,0`);
      at(Math.min(seconds * 0.4 + 8, seconds * 0.95), `4,${t.name},,1`);
    });
    // A moving tile: the tile nearest the first waypoint travels the waypoint loop.
    if (map.waypoints.length >= 2) {
      const first = map.waypoints[0];
      const mover = tiles.filter((t) => !conveyors.includes(t) && !drops.includes(t))
        .reduce((best, t) => (!best || dist2(t.pos, first.pos) < dist2(best.pos, first.pos) ? t : best), null);
      if (mover) at(seconds * 0.3, ['5', mover.name, '2', '4', '1', ...map.waypoints.map((w) => w.name)].join(','));
    }
  }
  out.sort((a, b) => a.at - b.at);
  return out;
}

module.exports = { build, pick, sample };
