'use strict';
// Calls from the connector (a closed connection) and the city (a skin change in the lobby).
// Remote objects are plain objects: Pomelo builds its rpc proxies from their own members.
module.exports = (app) => ({
  leave(uid, sid, cb) {
    try { cb(null, app.get('rooms').leave(String(uid), sid)); } catch (e) { cb(e); }
  },
  changeSkin(uid, roleId, skinId, cb) {
    try { cb(null, app.get('rooms').changeSkin(String(uid), roleId, skinId)); } catch (e) { cb(e); }
  },
});
