'use strict';
// node server/tools/rogue-member.js --gate HOST:PORT --device ID [--players N] [--seconds S]
// A room member that cheats, for the integration tests: it logs in, joins a ghost room, readies
// once the room holds N players (itself included; default 3), reports loading done and, once
// the characters are released, sends for S seconds (default 8) every 100 ms forged records under
// every other participant's uid: a control record that puts the character at (33.3, 33.3) with a
// far-future time, and out and revival records with that time. Under its own uid it sends one
// ordinary control record and then the same far-future one. It prints "forging from <unix ms> as
// <uid>" when it starts and "forged <count>" when it is done, then leaves.
const dgram = require('dgram');
const { login } = require('./pomelo-client');

function args(argv) {
  const o = { players: 3, seconds: 8 };
  for (let i = 0; i < argv.length; i += 2) {
    const [k, v] = [argv[i], argv[i + 1]];
    if (k === '--gate') [o.host, o.port] = [v.split(':')[0], Number(v.split(':')[1])];
    else if (k === '--device') o.device = v;
    else if (k === '--players') o.players = Number(v);
    else if (k === '--seconds') o.seconds = Number(v);
    else throw new Error(`unknown argument ${k}`);
  }
  if (!o.host || !o.port || !o.device) throw new Error('usage: --gate HOST:PORT --device ID [--players N] [--seconds S]');
  return o;
}

const FAR = 99999999;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  const o = args(process.argv.slice(2));
  const c = await login(o.host, o.port, o.device, { timeoutMs: 60000 });
  const room = await c.request('room.roomHandler.getUnwantedRoomId', { uid: c.uid, mapId: '0' });
  const joined = await c.request('room.roomHandler.roomAddPlayer', { uid: c.uid, roomId: room.roomId, useSkinId: String(c.info.useSkin), robot: '0' });
  if (joined.code !== 200) throw new Error(`roomAddPlayer: ${joined.code}`);
  const members = new Set(joined.playerList.map((p) => p.uid));
  c.on('push', (p) => { if (p.route === 'onAddRoom') members.add(p.body.uid); });
  while (members.size < o.players) await sleep(50);
  await c.request('room.roomHandler.ready', { uid: c.uid, roomId: room.roomId });
  const start = (await c.waitPush('onGameStart', () => true, 60000)).body;
  await c.request('room.roomHandler.loadOver', { uid: c.uid, roomId: room.roomId });
  await c.waitPush('onTimeStart', () => true, 60000);

  const udp = dgram.createSocket('udp4');
  const port = Number(joined.udpPort);
  const send = (uid, record) => udp.send(Buffer.from(record === undefined ? `{"u":${uid},"r":${room.roomId}}` : `{"u":${uid},"r":${room.roomId},"x":"${record}"}`, 'latin1'), port, joined.udpIp);
  await new Promise((r) => udp.bind(0, '127.0.0.1', r));
  send(c.uid);
  const keepAlive = setInterval(() => send(c.uid), 1000);
  await sleep(4500);  // the countdown and the release

  const others = start.seatList.map((s) => s.uid).filter((u) => u !== c.uid);
  send(c.uid, 'c|0|0|0|0|5|5|0|10');
  console.log(`forging from ${Date.now()} as ${c.uid}`);
  let count = 0;
  const until = Date.now() + o.seconds * 1000;
  while (Date.now() < until) {
    for (const uid of others) {
      for (const record of [`c|0|0|0|0|33.3|33.3|0|${FAR}`, `d|0|0|0|${FAR}`, `d|1|33.3|33.3|${FAR}`]) send(uid, record);
      count += 3;
    }
    send(c.uid, `c|0|0|0|0|33.3|33.3|0|${FAR}`);
    count += 1;
    await sleep(100);
  }
  console.log(`forged ${count}`);
  clearInterval(keepAlive);
  udp.close();
  c.close();
}

// A room that never fills or a match that never starts ends the run.
setTimeout(() => { console.error('rogue-member: timed out'); process.exit(1); }, 120000).unref();
main().then(() => process.exit(0), (e) => { console.error(`rogue-member: ${e.message}`); process.exit(1); });
