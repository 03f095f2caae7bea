'use strict';
const { handlers, rpc } = require('../../../../lib/safe-handler');
const codes = require('../../../../lib/errors');
const v = require('../../../../lib/validate');
const routes = require('../../../../lib/routes');
const { addressOf, warnOnce } = require('../../../../lib/limits');
const logger = require('pomelo-logger').getLogger('tilebrawl', __filename);

// The gate: finds or creates the account of a device, then checks the one-time password and
// sends the player to a connector with an entry ticket bound to the uid and the caller's IP.
class GateHandler {
  constructor(app) { this.app = app; }

  async getEntryByDevice(msg, session) {
    const device = v.text(msg, 'deviceInfo', 128);
    if (device === undefined) return { code: codes.BAD_REQUEST };
    // A new device makes a new account, which takes a token of the caller's address.
    const ip = addressOf(this.app, session);
    const newAccounts = this.app.get('newAccounts');
    const mayCreate = newAccounts.take(ip);
    let acc;
    try {
      acc = await rpc(this.app.rpc.city.accountRemote.loginByDevice, { uid: device }, device, mayCreate);
    } finally {
      if (mayCreate && !(acc && acc.created)) newAccounts.give(ip);
    }
    if (!acc) {
      warnOnce((m) => logger.warn(m), `accounts ${ip}`, `getEntryByDevice: new accounts from ${ip} are over its limit`);
      return { code: codes.LIMITED };
    }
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
    const ip = addressOf(this.app, session);
    await rpc(this.app.rpc.connector.ticketRemote.issue.toServer, target.id, uid, ip);
    logger.info(`queryEntry: uid ${uid} from ${ip} sent to ${target.id}`);
    return { code: codes.OK, host: target.clientHost || target.host, port: String(target.clientPort), uid };
  }
}

module.exports = (app) => handlers(new GateHandler(app), (m) => logger.error(m));
