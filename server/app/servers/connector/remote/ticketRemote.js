'use strict';
// The gate leaves an entry ticket here for the connector it chose.
module.exports = (app) => ({
  issue(uid, ip, cb) {
    app.get('tickets').issue(String(uid), String(ip));
    cb(null, true);
  },
});
