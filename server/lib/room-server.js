'use strict';
// Wires the room service and the UDP relay into a Pomelo room server.
const { RoomService } = require('./rooms');
const { Relay } = require('./relay');
const { rpc } = require('./safe-handler');

function setup(app, content, settings, log) {
  const cur = app.getCurServer();
  const udpPort = Number(cur.udpPort);
  const udpHost = String(cur.udpHost || cur.host);
  let relay = null;
  let records = 0; // datagrams with a record from a seat's address
  const service = new RoomService({
    serverIndex: Number(cur.index) || 1,
    settings,
    content,
    relayAddress: { host: udpHost, port: udpPort },
    log,
    push(targets, route, body) {
      app.get('channelService').pushMessageByUids(route, body, targets, (err) => {
        if (err) log(`push ${route} failed: ${err.message || err}`);
      });
    },
    getProfile: (uid) => rpc(app.rpc.city.accountRemote.profile, { uid }, uid),
    credit: (list) => rpc(app.rpc.city.accountRemote.credit, { uid: list[0].uid }, list),
    onMemberGone: (roomId, uid) => relay && relay.dropMember(roomId, uid),
    onRoomGone: (roomId) => relay && relay.dropRoom(roomId),
  });
  app.set('rooms', service);
  relay = new Relay({
    membership: (roomId, uid) => service.relayMember(roomId, uid),
    drives: (roomId, senderUid, uid) => service.relayDrives(roomId, senderUid, uid),
    onRecord: (roomId, senderUid, record) => { records++; service.relayedRecord(roomId, senderUid, record); },
    idleMs: settings.relayIdleSeconds * 1000,
    log,
  });
  app.set('relay', relay);
  app.set('relayFigures', () => ({ ...relay.stats, records }));
  relay.listen(udpPort, udpHost).then(
    (a) => log(`relay listening on ${a.address}:${a.port}`),
    (e) => app.get('fatal')(`${cur.id} relay cannot listen on ${udpHost}:${udpPort} (${e.code}); another process may hold the port`));
  // A frontend that went away (killed, cut off) cannot report its closed connections: its
  // players leave their rooms as on a closed connection, and the others play on.
  app.event.on('remove_servers', (ids) => {
    const gone = new Set(ids);
    for (const room of [...service.rooms.values()]) {
      for (const m of [...room.members.values()]) if (m.human && gone.has(m.sid)) service.leave(m.uid, m.conn);
    }
  });
  process.on('exit', () => { service.close(); relay.close(); });
}

module.exports = { setup };
