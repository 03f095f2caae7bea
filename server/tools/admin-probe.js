'use strict';
// Registers with a master's admin port as a server (monitor) or an admin client would, prints
// the master's answer ("registered" or "refused: <why>") and exits: 0 registered, 1 refused,
// 2 no answer within 5 s. For checking the admin authentication from a host of the cluster.
//   node tools/admin-probe.js HOST PORT monitor SERVER-TYPE TOKEN
//   node tools/admin-probe.js HOST PORT client USER PASSWORD
const MqttClient = require('pomelo-admin/lib/protocol/mqtt/mqttClient');

const [host, port, kind, name, secret] = process.argv.slice(2);
if (!host || !/^\d+$/.test(port || '') || !['monitor', 'client'].includes(kind) || name === undefined || secret === undefined) {
  console.error('usage: admin-probe.js HOST PORT monitor SERVER-TYPE TOKEN | client USER PASSWORD');
  process.exit(64);
}
const id = `admin-probe-${process.pid}`;
const socket = new MqttClient({ id });
setTimeout(() => { console.log('no answer'); process.exit(2); }, 5000).unref();
socket.on('error', (e) => { console.log(`no answer: ${e.message || e}`); process.exit(2); });
socket.on('register', (msg) => {
  const ok = msg && msg.code === 1; // pomelo-admin's PRO_OK
  console.log(ok ? 'registered' : `refused: ${msg && msg.msg}`);
  process.exit(ok ? 0 : 1);
});
socket.on('connect', () => {
  const req = kind === 'monitor'
    ? { id, type: 'monitor', serverType: name, pid: process.pid, info: { id, host, port: 1, serverType: name }, token: secret }
    : { id, type: 'client', username: name, password: secret, md5: false };
  socket.send('register', req);
});
socket.connect(host, Number(port));
