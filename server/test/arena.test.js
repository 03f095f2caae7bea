'use strict';
// The arena event script against the client's own map files: every tile, waypoint, gold group,
// bomb salvo and tile model the server names must exist there, and a new map is data only.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { ROOT } = require('./helpers');
const contentLib = require('../lib/content');
const script = require('../lib/match-script');

const CONTENT = path.join(ROOT, 'content');
const RES = path.join(CONTENT, 'Resources');
const readRes = (res) => JSON.parse(fs.readFileSync(path.join(RES, res + '.json'), 'utf8'));
// Whether the node (or the template it is built from) carries a component of that type.
const carries = (node, type) => (node.components || []).some((c) => c.type === type) ||
  (!!node.template && carries(readRes(node.template), type));
const kids = (node, name) => ((node.children || []).find((c) => c.name === name) || {}).children || [];

test('every arena event of a match names what the client map file holds', () => {
  const content = contentLib.load(CONTENT);
  assert.ok(content.maps.length >= 2);
  for (const type of [0, 1]) assert.ok(content.maps.filter((m) => m.roomTypes.includes(type)).length >= 2, `room type ${type}`);
  for (const map of content.maps) {
    const root = readRes(map.template);
    const tiles = new Set(root.children.filter((c) => carries(c, 'Ground')).map((c) => c.name));
    const waypoints = new Set(kids(root, 'M').map((c) => c.name));
    const groups = new Set(kids(root, 'G').map((c) => c.name));
    const isTileModel = (res) => fs.existsSync(path.join(RES, 'DynamicLoad', res + '.json')) && carries(readRes('DynamicLoad/' + res), 'Ground');
    for (const seed of [0.1, 0.37, 0.9]) {
      const seen = new Set();
      for (const { entry } of script.build(map, 120, () => seed)) {
        const f = entry.split(',');
        seen.add(f[0] === '4' && f[2] !== '' ? '4+model' : f[0]);
        switch (f[0]) {
          case '1': assert.ok(groups.has(f[1]), entry); break;
          case '2': assert.ok(fs.existsSync(path.join(RES, 'DynamicLoad', 'Scene_Object', `${map.mapName}_${f[4]}.json`)), entry); break;
          case '3': assert.ok(tiles.has(f[1]), entry); break;
          case '4': assert.ok(tiles.has(f[1]) && (f[2] === '' || isTileModel(f[2])), entry); break;
          case '5':
            assert.ok(tiles.has(f[1]) && f.length >= 7, entry);
            assert.ok(f.slice(5).every((w) => waypoints.has(w)), entry);
            break;
          default: break;
        }
      }
      assert.deepEqual([...seen].sort(), ['0', '1', '2', '3', '4', '4+model', '5'], `${map.template} seed ${seed}`);
    }
  }
});

test('a map is added with its file and its row alone, and a row naming what the map lacks loses that part', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tbarena-'));
  try {
    for (const p of ['StreamingAssets/Config', 'Resources/DynamicLoad/Map', 'Resources/DynamicLoad/Scene_Object', 'maps.json']) {
      fs.cpSync(path.join(CONTENT, p), path.join(dir, p), { recursive: true });
    }
    const mapDir = path.join(dir, 'Resources', 'DynamicLoad', 'Map');
    const map = JSON.parse(fs.readFileSync(path.join(mapDir, 'Map2.json'), 'utf8'));
    map.name = 'Map9';
    fs.writeFileSync(path.join(mapDir, 'Map9.json'), JSON.stringify(map));
    fs.copyFileSync(path.join(dir, 'Resources/DynamicLoad/Scene_Object/Map/Map2_Bom1.json'),
      path.join(dir, 'Resources/DynamicLoad/Scene_Object/Map/Map9_Bom1.json'));
    const list = JSON.parse(fs.readFileSync(path.join(dir, 'maps.json'), 'utf8'));
    const row = { ...list.maps.find((m) => m.id === 2), id: 9, template: 'DynamicLoad/Map/Map9', mapName: 'Map/Map9', bombs: ['Bom1'] };
    row.movers = [...row.movers, { tile: 'T_77_77', waypoints: ['1', '2'] }, { tile: 'Move_1', waypoints: ['1', '99'] }];
    row.replacements = [...row.replacements, 'Map/Obstacle', 'Map/NoSuchTile'];
    list.maps.push(row);
    fs.writeFileSync(path.join(dir, 'maps.json'), JSON.stringify(list));

    const lines = [];
    const loaded = contentLib.load(dir, (l) => lines.push(l)).maps.find((m) => m.id === 9);
    assert.ok(loaded, 'the new map is playable');
    assert.equal(loaded.mapName, 'Map/Map9');
    assert.deepEqual(loaded.movers.map((m) => m.tile), ['Move_1']);
    assert.deepEqual(loaded.replacements, ['Map/Tile_Ice']);
    assert.equal(lines.filter((l) => l.includes('Map9')).length, 4, lines.join('\n'));
    const entries = script.build(loaded, 120, () => 0.5).map((e) => e.entry);
    assert.ok(entries.includes('5,Move_1,2,4,1,1,2,3,4'), entries.join('\n'));
    assert.ok(entries.some((e) => e.startsWith('2,') && e.endsWith(',Bom1')));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
