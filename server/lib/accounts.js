'use strict';
// Account store (one SQLite file, owned by the city server). Every statement uses bound
// parameters; nothing from a request is ever spliced into SQL text.
const path = require('path');
const fs = require('fs');
const Database = require('better-sqlite3');
const codes = require('./errors');

const FIRST_UID = 100001; // robots use uids below this, so the two never meet

class Accounts {
  constructor(dataDir, content, settings) {
    fs.mkdirSync(dataDir, { recursive: true });
    this.content = content;
    this.settings = settings;
    this.db = new Database(path.join(dataDir, 'accounts.sqlite'));
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = NORMAL');
    this.db.exec(`
      CREATE TABLE IF NOT EXISTS accounts (
        uid INTEGER PRIMARY KEY,
        device TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        gold INTEGER NOT NULL,
        use_role INTEGER NOT NULL,
        use_skin INTEGER NOT NULL,
        created INTEGER NOT NULL
      );
      CREATE TABLE IF NOT EXISTS owned_skins (
        uid INTEGER NOT NULL REFERENCES accounts(uid),
        skin INTEGER NOT NULL,
        PRIMARY KEY (uid, skin)
      );`);
    const q = (sql) => this.db.prepare(sql);
    this.st = {
      byDevice: q('SELECT uid, name FROM accounts WHERE device = ?'),
      byUid: q('SELECT uid, name, gold, use_role AS useRole, use_skin AS useSkin FROM accounts WHERE uid = ?'),
      nextUid: q('SELECT COALESCE(MAX(uid) + 1, ?) AS uid FROM accounts'),
      insert: q('INSERT INTO accounts (uid, device, name, gold, use_role, use_skin, created) VALUES (?, ?, ?, ?, ?, ?, ?)'),
      own: q('INSERT OR IGNORE INTO owned_skins (uid, skin) VALUES (?, ?)'),
      owned: q('SELECT skin FROM owned_skins WHERE uid = ? ORDER BY skin'),
      owns: q('SELECT 1 FROM owned_skins WHERE uid = ? AND skin = ?'),
      setUse: q('UPDATE accounts SET use_role = ?, use_skin = ? WHERE uid = ?'),
      addGold: q('UPDATE accounts SET gold = gold + ? WHERE uid = ?'),
      pay: q('UPDATE accounts SET gold = gold - ? WHERE uid = ? AND gold >= ?'),
    };
    // Log-ins that arrive together share one transaction; an account that is found costs no write.
    this.loginTx = this.db.transaction((list) => list.map(({ device, mayCreate }) => {
      const row = this.st.byDevice.get(device);
      if (row) { this.grantFirstSkins(row.uid); return { uid: String(row.uid), name: row.name, created: false }; }
      if (!mayCreate) return null;
      const uid = this.st.nextUid.get(FIRST_UID).uid;
      const name = 'Player' + uid;
      const first = this.content.roles[0][0];
      this.st.insert.run(uid, device, name, this.settings.startGold, 0, first.id, Date.now());
      this.grantFirstSkins(uid);
      return { uid: String(uid), name, created: true };
    }));
    this.buyTx = this.db.transaction((uid, skin) => {
      if (!this.st.byUid.get(uid)) return { code: codes.NO_ACCOUNT };
      const s = this.content.skins.get(skin);
      if (!s) return { code: codes.NO_SKIN };
      if (s.type !== 1) return { code: codes.NOT_FOR_SALE };
      if (this.st.owns.get(uid, skin)) return { code: codes.SKIN_OWNED };
      if (this.st.pay.run(s.sellNum, uid, s.sellNum).changes !== 1) return { code: codes.NO_GOLD };
      this.st.own.run(uid, skin);
      return { code: codes.OK, gold: this.st.byUid.get(uid).gold };
    });
    this.creditTx = this.db.transaction((list) => {
      for (const { uid, gold } of list) this.st.addGold.run(gold, uid);
    });
  }

  // Every role's first skin is owned; roles added to the content later are granted too.
  grantFirstSkins(uid) {
    const owned = new Set(this.st.owned.all(uid).map((r) => r.skin));
    for (const skins of this.content.roles) if (!owned.has(skins[0].id)) this.st.own.run(uid, skins[0].id);
  }

  // The account of a device, made when there is none and mayCreate; null when there is none.
  loginByDevice(device, mayCreate = true) { return this.loginTx([{ device, mayCreate }])[0]; }

  /// loginByDevice for each of [{device, mayCreate}] in one transaction, answers in order.
  loginByDevices(list) { return this.loginTx(list); }

  profile(uid) {
    const row = this.st.byUid.get(Number(uid));
    if (!row) return null;
    const owned = new Set(this.st.owned.all(row.uid).map((r) => r.skin));
    const role = this.content.roles.map((skins, roleId) => ({ roleId, skin: skins.filter((s) => owned.has(s.id)).map((s) => s.id) }))
      .filter((r) => r.skin.length > 0);
    return { uid: String(row.uid), name: row.name, gold: row.gold, useRole: row.useRole, useSkin: row.useSkin, role, owned: [...owned] };
  }

  useSkin(uid, role, skin) {
    uid = Number(uid);
    if (!this.st.byUid.get(uid)) return { code: codes.NO_ACCOUNT };
    const s = this.content.skins.get(skin);
    if (!s || s.roleId !== role) return { code: codes.NO_SKIN };
    if (!this.st.owns.get(uid, skin)) return { code: codes.SKIN_NOT_OWNED };
    this.st.setUse.run(role, skin, uid);
    return { code: codes.OK, role, skin };
  }

  buySkin(uid, skin) { return this.buyTx(Number(uid), skin); }

  // Match gold: [{uid, gold}], gold >= 0, applied in one transaction.
  credit(list) {
    const clean = list.filter((e) => /^\d+$/.test(String(e.uid)) && Number.isInteger(e.gold) && e.gold > 0)
      .map((e) => ({ uid: Number(e.uid), gold: e.gold }));
    if (clean.length) this.creditTx(clean);
    return clean.length;
  }

  close() { try { this.db.close(); } catch (_) { /* already closed */ } }
}

module.exports = { Accounts, FIRST_UID };
