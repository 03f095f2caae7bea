'use strict';
// A room server that goes away (killed, cut off) takes its rooms with it and cannot say so.
// Each connector ends the matches of its players in those rooms ("onGameEnd" with no winners:
// only a room server credits gold, and that one credited nothing) and forgets the room, so the
// players go back to the lobby and on to a room of a server that is still there.
function watch(app, log) {
  const indexOf = new Map(); // room server id -> index, kept while it is there
  const learn = (servers) => {
    for (const s of servers || []) if (s.serverType === 'room') indexOf.set(s.id, Number(s.index));
  };
  learn(app.getServersByType('room'));
  app.event.on('add_servers', learn);
  app.event.on('remove_servers', (ids) => {
    const lost = new Set(ids.filter((id) => indexOf.has(id)).map((id) => indexOf.get(id)));
    for (const id of ids) indexOf.delete(id);
    if (!lost.size) return;
    const targets = [];
    app.get('sessionService').forEachBindedSession((session) => {
      const roomId = session.get('roomId');
      if (!roomId || !lost.has(Math.floor(Number(roomId) / 1000000))) return;
      session.set('roomId', null);
      targets.push({ uid: session.uid, sid: app.getServerId() });
    });
    log(`room servers ${ids.join(', ')} gone: ${targets.length} players here lose their rooms`);
    if (!targets.length) return;
    app.get('channelService').pushMessageByUids('onGameEnd', { playerList: [] }, targets, (err) => {
      if (err) log(`onGameEnd for the lost rooms not sent: ${err.message || err}`);
    });
  });
}

module.exports = { watch };
