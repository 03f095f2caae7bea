'use strict';
// Prints the analytics events the collector has stored in a server's data folder, one JSON
// object per line, oldest first, each with the uid of the account that signed in from its
// device ("" when none did):
//   node server/tools/collector-events.js --data DIR
const path = require('path');
const Database = require('better-sqlite3');

const i = process.argv.indexOf('--data');
if (i < 0 || !process.argv[i + 1]) {
  console.error('usage: node server/tools/collector-events.js --data DIR');
  process.exit(2);
}
const db = new Database(path.join(process.argv[i + 1], 'accounts.sqlite'), { readonly: true, fileMustExist: true });
const hasTable = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'analytics_events'").get();
const rows = hasTable ? db.prepare(`SELECT COALESCE(CAST(a.uid AS TEXT), '') AS uid, e.device, e.app_key AS appKey, e.channel,
  e.session, e.seq, e.name, e.params FROM analytics_events e LEFT JOIN accounts a ON a.device = e.device ORDER BY e.id`).all() : [];
// params is stored as JSON text that keeps reals written with a point; it is printed as it stands.
for (const r of rows) {
  const { params, ...rest } = r;
  console.log(`${JSON.stringify(rest).slice(0, -1)},"params":${params}}`);
}
db.close();
