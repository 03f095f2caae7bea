'use strict';
const { handlers, rpc } = require('../../../../lib/safe-handler');
const codes = require('../../../../lib/errors');
const v = require('../../../../lib/validate');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

class CityHandler {
  constructor(app) { this.app = app; }

  // The body's uid must be the session's own.
  _own(msg, session) {
    if (!session || !session.uid) return { error: codes.SESSION };
    const uid = v.id(msg, 'uid');
    if (uid === undefined || uid !== String(session.uid)) return { error: codes.BAD_REQUEST };
    return { uid };
  }

  getPlayerInfo(msg, session) {
    const o = this._own(msg, session);
    if (o.error) return { code: o.error };
    const p = this.app.get('accounts').profile(o.uid);
    if (!p) return { code: codes.NO_ACCOUNT };
    const resp = { code: codes.OK, uid: p.uid, name: p.name, gold: p.gold, role: p.role, useRole: p.useRole, useSkin: p.useSkin };
    const notice = this.app.get('settings').notice;
    if (notice) resp.info = notice;
    return resp;
  }

  async useSkin(msg, session) {
    const o = this._own(msg, session);
    if (o.error) return { code: o.error };
    const role = v.int(msg, 'role', 0, 1e6);
    const skin = v.int(msg, 'skin', 0, 1e9);
    if (role === undefined || skin === undefined) return { code: codes.BAD_REQUEST };
    const r = this.app.get('accounts').useSkin(o.uid, role, skin);
    if (r.code === codes.OK && session.get('roomId')) {
      // Tell the room, if the player waits in one; a failure there does not undo the choice.
      await rpc(this.app.rpc.room.roomRemote.changeSkin, { roomId: String(session.get('roomId')) }, o.uid, role, skin)
        .catch((e) => logger.warn(`useSkin: room not told: ${e.message}`));
    }
    return r;
  }

  buySkin(msg, session) {
    const o = this._own(msg, session);
    if (o.error) return { code: o.error };
    const skin = v.int(msg, 'skin', 0, 1e9);
    if (skin === undefined) return { code: codes.BAD_REQUEST };
    return this.app.get('accounts').buySkin(o.uid, skin);
  }
}

module.exports = (app) => handlers(new CityHandler(app), (m) => logger.error(m));
