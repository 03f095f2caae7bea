'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { startServer, playToStart, ROOT, sleep, udpSocket, envelope } = require('./helpers');
const content = require('../lib/content').load(path.join(ROOT, 'content'));

let srv;
test.before(async () => { srv = await startServer(); });
test.after(async () => { await srv.stop(); });

const req = (c, route, body) => c.request(`room.roomHandler.${route}`, { uid: c.uid, roomId: c.roomId, ...body });

test('two players: robots, start, load, gold, ghost, a leaver and the end', async () => {
  const a = await srv.login('dev-match-a');
  const b = await srv.login('dev-match-b');
  const { roomId, start } = await playToStart([a, b], '0');

  // Joining: each sees the other, the list carries the ready state.
  assert.ok(a.pushesOn('onAddRoom').some((p) => p.body.uid === b.uid));
  assert.deepEqual(b.joined.playerList.map((p) => [p.uid, p.state]), [[a.uid, 0], [b.uid, 0]]);
  assert.equal(b.joined.udpIp, '127.0.0.1');
  assert.equal(Number(b.joined.udpPort), srv.udpPort);
  assert.ok(b.pushesOn('onReady').some((p) => p.body.uid === a.uid));

  // The start: four robots announced before the start push, six distinct seats.
  assert.equal(start.robotUid.length, 4);
  assert.equal(start.masterUid, a.uid);
  const order = b.pushes.map((p) => p.route);
  for (const r of start.robotUid) {
    const i = b.pushes.findIndex((p) => p.route === 'onAddRoom' && p.body.uid === r);
    assert.ok(i >= 0 && i < order.indexOf('onGameStart'), `robot ${r} announced first`);
  }
  assert.deepEqual(start.seatList.map((s) => s.seat).sort(), [0, 1, 2, 3, 4, 5]);
  assert.ok(start.seatList.some((s) => s.uid === start.ghost), 'the ghost is a participant');
  const map = content.maps.find((m) => m.mapName === start.mapName);
  assert.ok(map, `map ${start.mapName} exists`);
  assert.equal(start.skyName, map.skyName);
  assert.equal(start.mapType, 0);
  assert.equal(start.time, 4);
  assert.ok(start.condition > 0);
  assert.equal((await req(a, 'ready', {})).code, -404, 'no ready once the game started');

  // Loading: robots only through the master.
  assert.equal((await req(b, 'loadOver', { uid: start.robotUid[0] })).code, -100);
  for (const u of [a.uid, ...start.robotUid]) assert.equal((await req(a, 'loadOver', { uid: u })).code, 200);
  assert.equal(b.pushesOn('onTimeStart').length, 0, 'not before every seat loaded');
  assert.equal((await req(b, 'loadOver', {})).code, 200);
  await Promise.all([a.waitPush('onTimeStart'), b.waitPush('onTimeStart')]);

  // Gold: the spread's coins can be taken once, and the other player sees it.
  const spread = await a.waitPush('onBroadcast', (body) => body.clientInfo.some((e) => e.startsWith('1,')), 4000);
  const group = map.goldGroups.find((g) => g.name === spread.body.clientInfo.find((e) => e.startsWith('1,')).split(',')[1]);
  const [coin, coin2] = group.markers;
  const pick = (c, who, m) => req(c, 'pickUpGold', { uid: who, gold: String(m.value), goldUid: String(m.key) });
  // The ghost takes no gold; the picker here is whichever human is not the ghost.
  const [p, q] = start.ghost === a.uid ? [b, a] : [a, b];
  const bot = start.robotUid.find((r) => r !== start.ghost);
  if (start.ghost === a.uid || start.ghost === b.uid) assert.equal((await pick(q, q.uid, coin)).code, -300, 'not for the ghost');
  assert.equal((await pick(p, p.uid, coin)).code, 200);
  const seen = await q.waitPush('onPickUpGold', (body) => body.uid === p.uid);
  assert.deepEqual(seen.body, { uid: p.uid, gold: coin.value, goldUid: String(coin.key) });
  if (group.markers.filter((m) => m.key === coin.key && m.value === coin.value).length === 1) {
    assert.equal((await pick(a, bot, coin)).code, -300, 'gold already taken');
  }
  assert.equal((await pick(b, bot, coin2)).code, -100, 'only the master drives robots');
  assert.equal((await pick(a, bot, coin2)).code, 200);
  assert.equal((await req(p, 'pickUpGold', { gold: '30', goldUid: '777777' })).code, -300, 'no coin there');

  // Dropping: only gold one has; the heap is then there to take.
  assert.equal((await req(q, 'pickDownGold', { gold: '10', goldUid: '12345' })).code, -303);
  assert.equal((await req(p, 'pickDownGold', { gold: '10', goldUid: '12345' })).code, 200);
  assert.deepEqual((await q.waitPush('onPickDownGold')).body, { uid: p.uid, gold: 10 });
  assert.equal((await req(a, 'pickUpGold', { uid: bot, gold: '10', goldUid: '12345' })).code, 200);
  const pGold = coin.value - 10;

  // Ghost: only the client driving the current ghost passes it on.
  const driver = start.robotUid.includes(start.ghost) || start.ghost === a.uid ? a : b;
  const other = driver === a ? b : a;
  const target = driver === a ? b.uid : a.uid;
  assert.equal((await req(other, 'exchangeGhost', { uid: driver.uid })).code, -302);
  assert.equal((await req(driver, 'exchangeGhost', { uid: start.ghost })).code, -302, 'not to the ghost itself');
  assert.equal((await req(driver, 'exchangeGhost', { uid: target })).code, 200);
  assert.equal((await other.waitPush('onExchangeGhost', (body) => body.uid === target)).body.uid, target);

  // A leaver: the seat empties, the match goes on to its end.
  const bGold = (await b.request('city.cityHandler.getPlayerInfo', { uid: b.uid })).gold;
  b.close();
  assert.equal((await a.waitPush('onExitRoom')).body.uid, b.uid);
  const unite = await a.waitPush('onUniteGold', (body) => !body.playerList.some((p) => p.uid === b.uid), 3000);
  assert.equal(unite.body.playerList.length, 5);
  const end = (await a.waitPush('onGameEnd', () => true, 8000)).body;
  assert.equal(end.playerList.length, 5);
  assert.ok(!end.playerList.some((p) => p.uid === b.uid));
  const golds = end.playerList.map((p) => p.gold);
  assert.deepEqual(golds, golds.slice().sort((x, y) => y - x), 'ranked by gold');
  const mine = end.playerList.find((x) => x.uid === a.uid).gold;
  assert.equal(mine, p === a ? pGold : 0);
  assert.equal(end.playerList.find((x) => x.uid === bot).gold, coin2.value + 10);

  // After the end: requests are refused as over, the gold is on the account.
  assert.equal((await req(a, 'pickUpGold', { gold: '10', goldUid: '1' })).code, -402);
  let info;
  for (let i = 0; i < 20; i++) {
    info = await a.request('city.cityHandler.getPlayerInfo', { uid: a.uid });
    if (info.gold === 500 + mine) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(info.gold, 500 + mine);
  const b2 = await srv.login('dev-match-b');
  assert.equal(b2.info.gold, bGold, 'a leaver is not credited');
  assert.equal((await a.request('room.roomHandler.exitRoom', { uid: a.uid, roomId })).code, 200);
  a.close(); b2.close();
});

test('whale room: a fish is taken once and dropped by "9"; a full or started room refuses joins', async () => {
  const c = await srv.login('dev-whale');
  const { start } = await playToStart([c], '1');
  assert.equal(start.mapType, 1);
  assert.equal((await req(c, 'pickUpBox', { boxId: 'Fish1' })).code, -100, 'not before the match runs');
  for (const u of [c.uid, ...start.robotUid]) await req(c, 'loadOver', { uid: u });
  await c.waitPush('onTimeStart');

  const late = await srv.login('dev-whale-late');
  const j = await late.request('room.roomHandler.roomAddPlayer', { uid: late.uid, roomId: c.roomId, useSkinId: '101', robot: '0' });
  assert.equal(j.code, -404);

  const map = content.maps.find((m) => m.mapName === start.mapName);
  const [fish] = map.fish;
  assert.equal((await req(c, 'pickUpBox', { boxId: fish })).code, 200);
  assert.deepEqual((await c.waitPush('onPickUpBox')).body, { uid: c.uid, boxId: fish, boxCount: 1 });
  assert.equal((await req(c, 'pickUpBox', { boxId: fish })).code, -301);
  assert.equal((await req(c, 'pickUpBox', { uid: start.robotUid[0], boxId: fish })).code, -301);
  assert.equal((await req(c, 'pickDownBox', { boxId: '9' })).code, 200);
  assert.deepEqual((await c.waitPush('onPickDownBox')).body, { uid: c.uid, boxId: '9', boxCount: 0 });
  assert.equal((await req(c, 'pickDownBox', { boxId: '9' })).code, -303);
  assert.equal((await req(c, 'pickUpBox', { uid: start.robotUid[0], boxId: fish })).code, 200, 'free again');
  assert.equal((await req(c, 'exchangeGhost', { uid: start.robotUid[1] })).code, -302, 'no ghost in a whale room');
  // Routes kept for the client's other calls answer sensibly.
  assert.equal(typeof (await req(c, 'controlTime', {})).gold, 'number');
  assert.deepEqual(await req(c, 'logicEvent', { logicId: '3', action: '1', itemId: '2', gold: '0' }), { code: 200, count: 1 });
  assert.deepEqual(await req(c, 'logicEvent', { logicId: '3', action: '1', itemId: '2', gold: '0' }), { code: 200, count: 2 });
  assert.equal((await req(c, 'gridEvent', { gridId: '1', face: '1', faceProfab: '', heroSpeed: '2.5', state: '1' })).code, 200);
  assert.equal((await req(c, 'gridEvent', { gridId: '1' })).code, -100);
  // The time echo.
  const ping = await c.waitPush('onSendMessageTime');
  assert.equal((await req(c, 'clientOnTime', { time: ping.body.time })).code, 200);
  assert.equal((await req(c, 'clientOnTime', { time: 'soon' })).code, -100);
  // Another player's room is not this player's.
  const r2 = await late.request('room.roomHandler.getUnwantedRoomId', { uid: late.uid, mapId: '1' });
  assert.notEqual(r2.roomId, c.roomId);
  assert.equal((await late.request('room.roomHandler.ready', { uid: late.uid, roomId: c.roomId })).code, -403);
  assert.equal((await late.request('room.roomHandler.ready', { uid: late.uid, roomId: '1999999' })).code, -400);
  c.close(); late.close();
});

test('gold comes only from coins the server put out or a character dropped, each once, for its value', async () => {
  const a = await srv.login('dev-gold-a');
  const b = await srv.login('dev-gold-b');
  const { start } = await playToStart([a, b], '1');
  for (const u of [a.uid, ...start.robotUid]) await req(a, 'loadOver', { uid: u });
  await req(b, 'loadOver', {});
  await a.waitPush('onTimeStart');
  const spread = await a.waitPush('onBroadcast', (body) => body.clientInfo.some((e) => e.startsWith('1,')), 4000);
  const map = content.maps.find((m) => m.mapName === start.mapName);
  const group = map.goldGroups.find((g) => g.name === spread.body.clientInfo.find((e) => e.startsWith('1,')).split(',')[1]);
  const pick = (c, goldUid, gold, who = c.uid) => req(c, 'pickUpGold', { uid: who, gold: String(gold), goldUid: String(goldUid) });
  const drop = (c, goldUid, gold, who = c.uid) => req(c, 'pickDownGold', { uid: who, gold: String(gold), goldUid: String(goldUid) });
  const codesOf = async (list) => (await Promise.all(list)).map((r) => r.code);
  const count = (list, code) => list.filter((c) => c === code).length;
  const gold = { [a.uid]: 0, [b.uid]: 0 };
  const paid = (c, r) => { assert.equal(r.code, 200); gold[c.uid] = r.gold; };

  // Made-up ids of the form uid + counter are no coins, pipelined or not.
  const forged = await codesOf(Array.from({ length: 60 }, (_, n) => pick(a, `${a.uid}${n + 1}`, 10)));
  assert.equal(count(forged, -300), 60);

  // A placed coin: not for another value, once for its own even when asked for many times at once.
  const near = (m) => group.markers.filter((x) => Math.abs(x.key - m.key) <= 1 || Math.abs(x.key - m.key) === 10000);
  const coin = group.markers.find((m) => near(m).every((x) => x.value === m.value) && near(m).length === 1);
  assert.ok(coin, 'the spread has a coin alone at its key');
  assert.equal((await pick(a, coin.key, coin.value === 30 ? 20 : 30)).code, -300, 'not for another value');
  const same = await Promise.all(Array.from({ length: 5 }, () => pick(a, coin.key, coin.value)));
  assert.equal(count(same.map((r) => r.code), 200), 1);
  paid(a, same.find((r) => r.code === 200));

  // An item box holds a gold-coin item: its coins pay, at most one item's uses, each once, to whoever takes them.
  const boxes = await a.waitPush('onBroadcast', (body) => body.clientInfo.some((e) => e.startsWith('0,')));
  const box = boxes.body.clientInfo.find((e) => e.startsWith('0,')).split(',')[2];
  assert.equal((await req(a, 'pickUpBox', { boxId: box })).code, 200);
  const itemCoins = await Promise.all(Array.from({ length: 12 }, (_, n) => pick(b, `${a.uid}${n + 1}`, 10)));
  assert.deepEqual([count(itemCoins.map((r) => r.code), 200), count(itemCoins.map((r) => r.code), -300)], [10, 2]);
  paid(b, itemCoins.filter((r) => r.code === 200).sort((x, y) => y.gold - x.gold)[0]);
  assert.equal(gold[b.uid], 100);
  assert.equal((await pick(b, `${a.uid}1`, 10)).code, -300, 'each once');
  assert.equal((await pick(b, `${a.uid}20`, 20)).code, -300, 'for its own value');

  // Boxes the clients open without asking reach the server as relayed pick-up records, from the
  // client that drives the picker, for a box that is there.
  const [ua, ub] = await Promise.all([udpSocket(), udpSocket()]);
  const relay = (sock, who, rec) => sock.relay(envelope(who, a.roomId, rec), srv.udpPort);
  await relay(ua, a.uid);
  await relay(ub, b.uid);
  const other = boxes.body.clientInfo.find((e) => e.startsWith('0,')).split(',')[3];
  await relay(ub, a.uid, `i|0|8|${a.uid}|${other}|1.250`);  // b does not drive a
  await relay(ua, a.uid, `i|0|8|${a.uid}|${box}|1.250`);    // a box opened already
  await relay(ua, a.uid, `i|0|8|${a.uid}|999|1.250`);       // no box there
  await relay(ua, a.uid, `i|0|8|${a.uid}|${other}|1.500`);
  await ub.until(`|${other}|1.500`);
  const more = await Promise.all(Array.from({ length: 12 }, (_, n) => pick(b, `${a.uid}${n + 11}`, 10)));
  assert.deepEqual([count(more.map((r) => r.code), 200), count(more.map((r) => r.code), -300)], [10, 2], 'one more box, one more item');
  paid(b, more.filter((r) => r.code === 200).sort((x, y) => y.gold - x.gold)[0]);
  assert.equal(gold[b.uid], 200);
  ua.close(); ub.close();

  // Dropping: only for one's own character and the robots one drives, never more than it holds.
  const robot = start.robotUid[0];
  assert.equal((await drop(b, 4242, 10, a.uid)).code, -100, "not another player's gold");
  assert.equal((await drop(b, 4242, 10, robot)).code, -100, 'robots only through the master');
  assert.equal((await drop(a, 4242, 10, robot)).code, -303, 'the robot holds nothing');
  assert.equal((await drop(a, 4242, gold[a.uid] + 1)).code, -303);
  // A hit drops coins under the item's id; the clients pick them up under where they fell.
  paid(a, await drop(a, `${a.uid}77`, 10));
  paid(b, await pick(b, 424242, 10));
  assert.equal((await pick(b, 424242, 10)).code, -300, 'a dropped coin is taken once');

  const end = (await a.waitPush('onGameEnd', () => true, 8000)).body;
  for (const c of [a, b]) assert.equal(end.playerList.find((p) => p.uid === c.uid).gold, gold[c.uid], `gold of ${c === a ? 'a' : 'b'}`);
  for (const c of [a, b]) {
    let info;
    for (let i = 0; i < 100; i++) {
      info = await c.request('city.cityHandler.getPlayerInfo', { uid: c.uid });
      if (info.gold === 500 + gold[c.uid]) break;
      await sleep(20);
    }
    assert.equal(info.gold, 500 + gold[c.uid], 'the account gets what the match counted');
  }
  a.close(); b.close();
});
