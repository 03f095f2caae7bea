'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { startServer, ROOT } = require('./helpers');
const content = require('../lib/content').load(path.join(ROOT, 'content'));

let srv;
const START = 1000;
test.before(async () => { srv = await startServer({ env: { TB_START_GOLD: String(START) } }); });
test.after(async () => { await srv.stop(); });

// Skins by what the shop rules say about them.
const all = [...content.skins.values()];
const notForSale = all.find((s) => s.type !== 1 && s !== content.roles[s.roleId][0]);

const cheap = all.filter((s) => s.type === 1).sort((a, b) => a.sellNum - b.sellNum);
const dear = all.find((s) => s.type === 1 && s.sellNum > START - cheap[0].sellNum);

test('shop rules, skin use, and accounts that survive a restart', async () => {
  assert.ok(cheap.length >= 2 && dear, 'the content has cheap and dear skins for sale');
  let c = await srv.login('dev-shop');
  const buy = (skin) => c.request('city.cityHandler.buySkin', { uid: c.uid, skin: String(skin) });
  const use = (role, skin) => c.request('city.cityHandler.useSkin', { uid: c.uid, role: String(role), skin: String(skin) });

  assert.equal((await buy(999999)).code, -200);
  if (notForSale) assert.equal((await buy(notForSale.id)).code, -201);
  assert.equal((await buy(content.roles[0][0].id)).code, content.roles[0][0].type === 1 ? -202 : -201, 'a first skin is owned already');
  assert.equal((await use(cheap[0].roleId, cheap[0].id)).code, -204, 'not owned yet');
  const bought = await buy(cheap[0].id);
  assert.deepEqual(bought, { code: 200, gold: START - cheap[0].sellNum });
  assert.equal((await buy(cheap[0].id)).code, -202);
  assert.equal((await buy(dear.id)).code, -203, 'not enough gold');
  assert.equal((await use((cheap[0].roleId + 1) % content.roles.length, cheap[0].id)).code, -200, 'skin of another role');
  assert.deepEqual(await use(cheap[0].roleId, cheap[0].id), { code: 200, role: cheap[0].roleId, skin: cheap[0].id });

  const before = await c.request('city.cityHandler.getPlayerInfo', { uid: c.uid });
  c.close();
  await srv.restart();
  c = await srv.login('dev-shop');
  const after = c.info;
  assert.equal(after.uid, before.uid, 'same device, same account');
  assert.equal(after.gold, START - cheap[0].sellNum);
  assert.equal(after.useRole, cheap[0].roleId);
  assert.equal(after.useSkin, cheap[0].id);
  assert.ok(after.role.find((r) => r.roleId === cheap[0].roleId).skin.includes(cheap[0].id));
  assert.deepEqual(after.role, before.role);
  const fresh = await srv.login('dev-shop-new');
  assert.notEqual(fresh.uid, after.uid);
  fresh.close(); c.close();
});

test('a skin change in the lobby is pushed to the others in the room', async () => {
  const a = await srv.login('dev-lobby-a');
  const b = await srv.login('dev-lobby-b');
  const r = await a.request('room.roomHandler.getUnwantedRoomId', { uid: a.uid, mapId: '1' });
  for (const c of [a, b]) await c.request('room.roomHandler.roomAddPlayer', { uid: c.uid, roomId: r.roomId, useSkinId: '101', robot: '0' });
  const skin = content.roles[2][0];
  assert.equal((await b.request('city.cityHandler.useSkin', { uid: b.uid, role: '2', skin: String(skin.id) })).code, 200);
  const p = await a.waitPush('onUseSkinId');
  assert.deepEqual(p.body, { uid: b.uid, skinId: skin.id, roleId: 2, name: b.info.name });
  assert.equal(b.pushesOn('onUseSkinId').length, 0);
  // Leaving by exit and by disconnect both reach the others.
  assert.equal((await b.request('room.roomHandler.exitRoom', { uid: b.uid, roomId: r.roomId })).code, 200);
  assert.equal((await a.waitPush('onExitRoom')).body.uid, b.uid);
  assert.equal((await b.request('room.roomHandler.exitRoom', { uid: b.uid, roomId: r.roomId })).code, -403);
  a.close(); b.close();
});
