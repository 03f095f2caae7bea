'use strict';
const { handlers, rpc } = require('../../../../lib/safe-handler');
const codes = require('../../../../lib/errors');
const v = require('../../../../lib/validate');
const routes = require('../../../../lib/routes');
const { normalIp } = require('../../../../lib/tickets');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

// The gate: finds or creates the account of a device, then checks the one-time password and
// sends the player to a connector with an entry ticket bound to the uid and the caller's IP.
class GateHandler {
  constructor(app) { this.app = app; }

  async getEntryByDevice(msg) {
    const device = v.text(msg, 'deviceInfo', 128);
    if (device === undefined) return { code: codes.BAD_REQUEST };
    const acc = await rpc(this.app.rpc.city.accountRemote.loginByDevice, { uid: device }, device);
    const password = this.app.get('logins').issue(acc.name, acc.uid);
    const s = this.app.get('settings');
    return {
      code: codes.OK,
      name: acc.name,
      password,
      resServerHost: s.resServerHost,
      resServerPort: s.portBase + s.resServerPortOffset,
      resPath: s.resPath,
      versionPaht: s.versionPath,
    };
  }

  async queryEntry(msg, session) {
    const name = v.text(msg, 'name', 64);
    const password = v.text(msg, 'password', 64);
    if (name === undefined || password === undefined) return { code: codes.BAD_REQUEST };
    const uid = this.app.get('logins').check(name, password);
    if (!uid) return { code: codes.BAD_LOGIN };
    const connectors = this.app.getServersByType('connector');
    if (!connectors || !connectors.length) return { code: codes.BUSY };
    const target = routes.pickByUid(connectors, uid);
    const addr = this.app.get('sessionService').getClientAddressBySessionId(session.id);
    const ip = normalIp(addr && addr.ip);
    await rpc(this.app.rpc.connector.ticketRemote.issue.toServer, target.id, uid, ip);
    logger.info(`queryEntry: uid ${uid} from ${ip} sent to ${target.id}`);
    return { code: codes.OK, host: target.clientHost || target.host, port: String(target.clientPort), uid };
  }
}

module.exports = (app) => handlers(new GateHandler(app), (m) => logger.error(m));
