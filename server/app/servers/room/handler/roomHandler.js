'use strict';
const { handlers } = require('../../../../lib/safe-handler');
const codes = require('../../../../lib/errors');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

// Every room route: the room service does the work; this maps the session to the caller.
class RoomHandler {
  constructor(app) { this.app = app; this.rooms = app.get('rooms'); }

  _caller(session) {
    if (!session || !session.uid) return null;
    return { uid: String(session.uid), sid: session.frontendId, conn: `${session.frontendId}:${session.id}`, ip: session.get('ip') };
  }

  async getUnwantedRoomId(msg, session) { return this._call('getUnwantedRoomId', msg, session); }

  async roomAddPlayer(msg, session) {
    const resp = await this._call('roomAddPlayer', msg, session);
    if (resp.code === codes.OK) {
      // The connector reads it when the connection closes, to take the player out of the room.
      session.set('roomId', resp.roomId);
      await new Promise((res) => session.push('roomId', () => res()));
    }
    return resp;
  }

  ready(msg, session) { return this._call('ready', msg, session); }
  exitRoom(msg, session) { return this._call('exitRoom', msg, session); }
  loadOver(msg, session) { return this._call('loadOver', msg, session); }
  clientOnTime(msg, session) { return this._call('clientOnTime', msg, session); }
  pickUpGold(msg, session) { return this._call('pickUpGold', msg, session); }
  pickDownGold(msg, session) { return this._call('pickDownGold', msg, session); }
  pickUpBox(msg, session) { return this._call('pickUpBox', msg, session); }
  pickDownBox(msg, session) { return this._call('pickDownBox', msg, session); }
  exchangeGhost(msg, session) { return this._call('exchangeGhost', msg, session); }
  controlTime(msg, session) { return this._call('controlTime', msg, session); }
  gridEvent(msg, session) { return this._call('gridEvent', msg, session); }
  logicEvent(msg, session) { return this._call('logicEvent', msg, session); }

  async _call(name, msg, session) {
    const ctx = this._caller(session);
    if (!ctx) return { code: codes.SESSION };
    return this.rooms[name](ctx, msg);
  }
}

module.exports = (app) => handlers(new RoomHandler(app), (m) => logger.error(m));
