'use strict';
const { handlers, rpc } = require('../../../../lib/safe-handler');
const codes = require('../../../../lib/errors');
const v = require('../../../../lib/validate');
const { addressOf } = require('../../../../lib/limits');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

// "entry" only names a uid, so it is accepted only with the live one-time ticket the gate
// issued for that uid to this caller's address, held by this connection.
class EntryHandler {
  constructor(app) { this.app = app; }

  async entry(msg, session) {
    const uid = v.id(msg, 'uid');
    if (uid === undefined) return { code: codes.BAD_REQUEST };
    if (session.uid) return { code: String(session.uid) === uid ? codes.OK : codes.BAD_REQUEST, uid: String(session.uid) };
    const sessions = this.app.get('sessionService');
    const ip = addressOf(this.app, session);
    const tickets = this.app.get('tickets');
    if (!tickets.claim(uid, ip, session.id)) {
      logger.warn(`entry refused for uid ${uid} from ${ip}`);
      return { code: codes.BAD_TICKET };
    }
    // One connection per account: an older one is closed (its room seat is released by its close).
    if (sessions.getByUid(uid)) await new Promise((res) => sessions.kick(uid, 'relogin', () => res()));
    await new Promise((res, rej) => session.bind(uid, (err) => (err ? rej(err) : res())));
    tickets.spend(uid);
    session.set('ip', ip);
    await new Promise((res) => session.pushAll(() => res()));
    // The listener gets the live session, which holds the room id the room server pushed later.
    session.on('closed', (live) => this._closed(live || session));
    return { code: codes.OK, uid };
  }

  _closed(session) {
    if (!session.uid) return;
    const roomId = session.get('roomId');
    if (!roomId) return;
    rpc(this.app.rpc.room.roomRemote.leave, { roomId: String(roomId) }, String(session.uid), `${this.app.getServerId()}:${session.id}`)
      .catch((e) => logger.warn(`leave of ${session.uid} not delivered: ${e.message}`));
  }
}

module.exports = (app) => handlers(new EntryHandler(app), (m) => logger.error(m));
