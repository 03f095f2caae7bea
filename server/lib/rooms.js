'use strict';
// Rooms and matches of one room server. Independent of Pomelo: the handler passes the caller
// ({uid, sid, ip}) and the request body, and gets back the response body; pushes go out
// through the push function given at construction.
const codes = require('./errors');
const v = require('./validate');
const script = require('./match-script');

const SEATS = 6;
const MAX_GOLD_REQUEST = 1000;
// A gold-coin item (from an item box) places coins of this value, one per use; its uses are
// at most ITEM_COIN_USES.
const ITEM_COIN_VALUE = 10;
const ITEM_COIN_USES = 10;

class RoomService {
  constructor(opts) {
    this.index = opts.serverIndex || 1;
    this.settings = opts.settings;
    this.content = opts.content;
    this.push = opts.push;                       // (targets [{uid, sid}], route, body)
    this.getProfile = opts.getProfile;           // async uid -> profile | null
    this.credit = opts.credit;                   // async [{uid, gold}]
    this.relayAddress = opts.relayAddress;       // {host, port}
    this.rng = opts.rng || Math.random;
    this.log = opts.log || (() => {});
    this.onMemberGone = opts.onMemberGone || (() => {});
    this.onRoomGone = opts.onRoomGone || (() => {});
    this.rooms = new Map();
    this.playerRoom = new Map();                 // human uid -> room id
    this.roomSeq = 0;
    this.robotSeq = 0;
    this.sweeper = setInterval(() => this.sweep(), 5000);
    this.sweeper.unref();
  }

  close() {
    clearInterval(this.sweeper);
    for (const room of this.rooms.values()) this.clearTimers(room);
  }

  // ---- helpers --------------------------------------------------------------------------

  newRoom(type) {
    this.roomSeq = (this.roomSeq % 999999) + 1;
    let id = String(this.index * 1000000 + this.roomSeq);
    while (this.rooms.has(id)) { this.roomSeq = (this.roomSeq % 999999) + 1; id = String(this.index * 1000000 + this.roomSeq); }
    const room = {
      id, type, state: 'waiting', created: Date.now(), members: new Map(), seats: new Array(SEATS).fill(null),
      master: null, map: null, ghost: '', timers: [], heaps: new Map(), fish: new Map(), boxes: new Set(),
      itemCoins: new Set(), itemCoinUses: new Map(), looseKeys: new Set(), logic: new Map(), reserved: new Map(), condition: this.settings.goldTarget, seconds: this.settings.matchSeconds,
    };
    this.rooms.set(id, room);
    room.timers.push(setInterval(() => this.ping(room), this.settings.pingSeconds * 1000));
    return room;
  }

  humans(room) { return [...room.members.values()].filter((m) => m.human); }
  targets(room, exceptUid) { return this.humans(room).filter((m) => m.uid !== exceptUid).map((m) => ({ uid: m.uid, sid: m.sid })); }
  send(room, route, body, exceptUid) { const t = this.targets(room, exceptUid); if (t.length) this.push(t, route, body); }
  later(room, ms, fn) { const t = setTimeout(() => { try { fn(); } catch (e) { this.log(`room ${room.id}: ${e.stack}`); } }, ms); room.timers.push(t); return t; }
  clearTimers(room) { for (const t of room.timers) { clearTimeout(t); clearInterval(t); } room.timers = []; }
  info(m) { return { uid: m.uid, skinId: m.skinId, roleId: m.roleId, name: m.name }; }

  // The caller's room for a request naming "roomId"; {error} when it is not the caller's.
  callerRoom(ctx, body) {
    const roomId = v.id(body, 'roomId');
    const uid = v.id(body, 'uid');
    if (roomId === undefined || uid === undefined) return { error: codes.BAD_REQUEST };
    const room = this.rooms.get(roomId);
    if (!room) return { error: codes.NO_ROOM };
    const me = room.members.get(ctx.uid);
    if (!me || !me.human) return { error: codes.NOT_IN_ROOM };
    return { room, me, uid, roomId };
  }

  // Whether the caller drives the character uid: its own, or a robot when it is the master.
  drives(room, ctxUid, uid) {
    if (uid === ctxUid) return true;
    const m = room.members.get(uid);
    return !!m && !m.human && room.master === ctxUid;
  }

  matchRoom(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return r;
    if (r.room.state === 'ended') return { error: codes.MATCH_OVER };
    if (r.room.state !== 'running') return { error: codes.BAD_REQUEST };
    return r;
  }

  // ---- lobby ----------------------------------------------------------------------------

  getUnwantedRoomId(ctx, body) {
    const uid = v.id(body, 'uid');
    const type = v.int(body, 'mapId', 0, 1);
    if (uid === undefined || type === undefined || uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    // The seat is held for a few seconds, so many players asking at once spread over rooms
    // instead of all racing for the same last seat.
    let room = [...this.rooms.values()].find((r) => r.type === type && r.state === 'waiting' && this.taken(r, uid) < SEATS);
    if (!room) room = this.newRoom(type);
    if (!room.members.has(uid)) room.reserved.set(uid, Date.now() + 10000);
    return { code: codes.OK, roomId: room.id };
  }

  // Seats used by members and by live reservations of other players.
  taken(room, exceptUid) {
    const now = Date.now();
    let n = room.members.size;
    for (const [u, until] of room.reserved) {
      if (until < now || room.members.has(u)) room.reserved.delete(u);
      else if (u !== exceptUid) n++;
    }
    return n;
  }

  async roomAddPlayer(ctx, body) {
    const uid = v.id(body, 'uid');
    const roomId = v.id(body, 'roomId');
    if (uid === undefined || roomId === undefined || uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    const wanted = body.useSkinId === undefined ? undefined : v.int(body, 'useSkinId', 0, 1e9);
    if (body.useSkinId !== undefined && wanted === undefined) return { code: codes.BAD_REQUEST };
    let room = this.rooms.get(roomId);
    if (!room) return { code: codes.NO_ROOM };
    if (!room.members.has(uid)) {
      if (room.state === 'ended') return { code: codes.MATCH_OVER };
      if (room.state !== 'waiting') return { code: codes.MATCH_STARTED };
      if (this.taken(room, uid) >= SEATS) return { code: codes.ROOM_FULL };
    }
    const profile = await this.getProfile(uid);
    if (!profile) return { code: codes.NO_ACCOUNT };
    // The room may have changed while the account was read.
    room = this.rooms.get(roomId);
    if (!room) return { code: codes.NO_ROOM };
    let me = room.members.get(uid);
    if (!me) {
      if (room.state !== 'waiting') return { code: room.state === 'ended' ? codes.MATCH_OVER : codes.MATCH_STARTED };
      if (this.taken(room, uid) >= SEATS) return { code: codes.ROOM_FULL };
      room.reserved.delete(uid);
      const old = this.playerRoom.get(uid);
      if (old && old !== roomId) this.leave(uid);
      let skinId = profile.useSkin, roleId = profile.useRole;
      const s = wanted !== undefined ? this.content.skins.get(wanted) : undefined;
      if (s && profile.owned.includes(wanted)) { skinId = s.id; roleId = s.roleId; }
      const seat = room.seats.indexOf(null);
      me = { uid, sid: ctx.sid, conn: ctx.conn, ip: ctx.ip, human: true, roleId, skinId, name: profile.name, ready: false, loaded: false, seat, gold: 0, rtt: null };
      room.seats[seat] = uid;
      room.members.set(uid, me);
      if (!room.master) room.master = uid;
      this.playerRoom.set(uid, roomId);
      this.send(room, 'onAddRoom', this.info(me), uid);
    } else {
      me.sid = ctx.sid; me.conn = ctx.conn; me.ip = ctx.ip;
    }
    return {
      code: codes.OK, roomId, seat: me.seat,
      udpIp: this.relayAddress.host, udpPort: this.relayAddress.port,
      playerList: [...room.members.values()].map((m) => ({ ...this.info(m), state: m.ready ? 1 : 0 })),
    };
  }

  ready(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return { code: r.error };
    if (r.uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    if (r.room.state === 'ended') return { code: codes.MATCH_OVER };
    if (r.room.state !== 'waiting') return { code: codes.MATCH_STARTED };
    r.me.ready = true;
    this.send(r.room, 'onReady', { uid: r.uid });
    this.maybeStart(r.room);
    return { code: codes.OK };
  }

  exitRoom(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return { code: r.error };
    if (r.uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    this.leave(ctx.uid);
    return { code: codes.OK };
  }

  // A skin change made in the city while waiting in a room.
  changeSkin(uid, roleId, skinId) {
    const room = this.rooms.get(this.playerRoom.get(uid));
    const me = room && room.members.get(uid);
    if (!me || room.state !== 'waiting') return false;
    me.roleId = roleId; me.skinId = skinId;
    this.send(room, 'onUseSkinId', this.info(me), uid);
    return true;
  }

  // Leaving by request or by disconnect. Mid-match the seat empties and the match goes on.
  // conn names the connection that closed; an older connection closing after a re-login
  // must not take the player out of the room the new one joined.
  leave(uid, conn) {
    const roomId = this.playerRoom.get(uid);
    const room = roomId && this.rooms.get(roomId);
    if (!room) { this.playerRoom.delete(uid); return false; }
    const me = room.members.get(uid);
    if (!me) { this.playerRoom.delete(uid); return false; }
    if (conn !== undefined && me.conn !== conn) return false;
    room.members.delete(uid);
    room.seats[me.seat] = null;
    this.playerRoom.delete(uid);
    this.onMemberGone(room.id, uid);
    this.send(room, 'onExitRoom', { uid });
    for (const [name, carrier] of room.fish) if (carrier === uid) room.fish.set(name, null);
    const humans = this.humans(room);
    if (humans.length === 0) { this.removeRoom(room); return true; }
    if (room.master === uid) {
      room.master = humans[0].uid;
      // The new master's client takes the robots over from where they stand.
      const robotUid = [...room.members.values()].filter((m) => !m.human).map((m) => m.uid);
      if (robotUid.length) this.send(room, 'onChangeMaster', { masterUid: room.master, robotUid });
    }
    if (room.type === 0 && room.ghost === uid && room.state !== 'waiting' && room.state !== 'ended') {
      const next = [...room.members.keys()];
      room.ghost = next[Math.floor(this.rng() * next.length)];
      this.send(room, 'onExchangeGhost', { uid: room.ghost });
    }
    if (room.state === 'waiting') this.maybeStart(room);
    else if (room.state === 'loading') this.maybeBegin(room);
    return true;
  }

  removeRoom(room) {
    this.clearTimers(room);
    for (const m of room.members.values()) if (m.human && this.playerRoom.get(m.uid) === room.id) this.playerRoom.delete(m.uid);
    this.rooms.delete(room.id);
    this.onRoomGone(room.id);
  }

  sweep() {
    const now = Date.now();
    for (const room of [...this.rooms.values()]) {
      if (room.members.size === 0 && now - room.created > this.settings.roomIdleSeconds * 1000) this.removeRoom(room);
    }
  }

  ping(room) {
    this.send(room, 'onSendMessageTime', { time: String(Date.now()) });
  }

  clientOnTime(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return { code: r.error };
    const t = v.int(body, 'time', 0, 1e15);
    if (t === undefined || r.uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    const rtt = Date.now() - t;
    if (rtt >= 0 && rtt < 60000) r.me.rtt = rtt;
    return { code: codes.OK };
  }

  // ---- start of a match -----------------------------------------------------------------

  maybeStart(room) {
    const humans = this.humans(room);
    if (room.state !== 'waiting' || humans.length === 0 || !humans.every((m) => m.ready)) return;
    room.state = 'loading';
    const maps = this.content.maps.filter((m) => m.roomTypes.includes(room.type));
    room.map = maps[Math.floor(this.rng() * maps.length)];
    const roles = this.content.roles;
    for (let seat = 0; seat < SEATS; seat++) {
      if (room.seats[seat]) continue;
      this.robotSeq = (this.robotSeq % 99999) + 1;
      let uid = String(this.robotSeq);
      while (room.members.has(uid)) { this.robotSeq = (this.robotSeq % 99999) + 1; uid = String(this.robotSeq); }
      const roleId = Math.floor(this.rng() * roles.length);
      const skin = roles[roleId][Math.floor(this.rng() * roles[roleId].length)];
      const bot = { uid, human: false, roleId, skinId: skin.id, name: 'Robot' + uid, ready: true, loaded: false, seat, gold: 0 };
      room.members.set(uid, bot);
      room.seats[seat] = uid;
      this.send(room, 'onAddRoom', this.info(bot));
    }
    const all = [...room.members.values()];
    room.ghost = room.type === 0 ? all[Math.floor(this.rng() * all.length)].uid : '';
    this.send(room, 'onGameStart', {
      seatList: all.map((m) => ({ uid: m.uid, seat: m.seat })),
      mapType: room.type,
      mapName: room.map.mapName,
      ghost: room.ghost,
      condition: room.condition,
      unitOfTimeNum: 1,
      time: room.seconds,
      skyName: room.map.skyName,
      masterUid: room.master,
      robotUid: all.filter((m) => !m.human).map((m) => m.uid),
    });
    this.later(room, this.settings.loadTimeoutSeconds * 1000, () => { if (room.state === 'loading') this.begin(room); });
  }

  loadOver(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    if (room.state === 'ended') return { code: codes.MATCH_OVER };
    if (!room.members.has(r.uid) || !this.drives(room, ctx.uid, r.uid)) return { code: codes.BAD_REQUEST };
    if (room.state === 'waiting') return { code: codes.BAD_REQUEST };
    room.members.get(r.uid).loaded = true;
    this.maybeBegin(room);
    return { code: codes.OK };
  }

  maybeBegin(room) {
    if (room.state === 'loading' && [...room.members.values()].every((m) => m.loaded)) this.begin(room);
  }

  begin(room) {
    room.state = 'running';
    this.send(room, 'onTimeStart', {});
    const release = this.settings.countdownSeconds * 1000;
    room.endsAt = Date.now() + release + room.seconds * 1000;
    for (const ev of script.build(room.map, room.seconds, this.rng)) {
      this.later(room, release + ev.at * 1000, () => this.broadcast(room, ev.entry));
    }
    room.timers.push(setInterval(() => this.uniteGold(room), this.settings.uniteGoldSeconds * 1000));
    this.later(room, release + room.seconds * 1000, () => this.end(room, 'time'));
    if (room.type === 1) for (const f of room.map.fish) room.fish.set(f, null);
  }

  // One arena or gold event; the server keeps track of the gold and boxes it puts out.
  broadcast(room, entry) {
    if (room.state !== 'running') return;
    const f = entry.split(',');
    if (f[0] === '1') {
      const g = room.map.goldGroups.find((x) => x.name === f[1]);
      if (g) for (const m of g.markers) this.addHeap(room, m.key, m.value);
    } else if (f[0] === '0') {
      for (const p of f.slice(2)) room.boxes.add(p);
    }
    this.send(room, 'onBroadcast', { clientInfo: [entry] });
  }

  // ---- gold ------------------------------------------------------------------------------
  // Every coin the server credits is one it put out (the arena's gold spreads, heaps under a
  // position key that several coins may share) or one a character dropped, taken once, for
  // the value it has; plus the coins of gold-coin items, a bounded number per item box opened.

  addHeap(room, key, value) {
    const list = room.heaps.get(key);
    if (list) list.push(value); else room.heaps.set(key, [value]);
  }

  takeFrom(room, key, value) {
    const list = room.heaps.get(key);
    const i = list ? list.indexOf(value) : -1;
    if (i < 0) return false;
    list.splice(i, 1);
    if (!list.length) { room.heaps.delete(key); room.looseKeys.delete(key); }
    return true;
  }

  takeHeap(room, key, value) {
    // The client computes keys in single precision; a coin on a key boundary may land one off.
    return [key, key + 1, key - 1, key + 10000, key - 10000].some((k) => this.takeFrom(room, k, value));
  }

  // The member whose item an id of the form uid + use counter names, if any (the longest uid
  // that is a prefix, since robot uids are short).
  itemOwner(room, id) {
    let owner = null;
    for (const u of room.members.keys()) if (id.length > u.length && id.startsWith(u) && (!owner || u.length > owner.length)) owner = u;
    return owner;
  }

  // A coin of a gold-coin item: its id is the owner's uid and a use counter, worth
  // ITEM_COIN_VALUE, paid once, and only while the owner has item uses left from boxes it opened.
  takeItemCoin(room, goldUid, value) {
    const owner = this.itemOwner(room, goldUid);
    const left = owner ? room.itemCoinUses.get(owner) || 0 : 0;
    if (value !== ITEM_COIN_VALUE || left === 0 || room.itemCoins.has(goldUid)) return false;
    room.itemCoins.add(goldUid);
    room.itemCoinUses.set(owner, left - 1);
    return true;
  }

  // A hit drops the victim's coins under the item's id while the clients file them under the
  // key of where they fell; such a coin is taken by value.
  takeLoose(room, value) {
    for (const k of room.looseKeys) if (this.takeFrom(room, k, value)) return true;
    return false;
  }

  uniteGold(room) {
    if (room.state !== 'running') return;
    this.send(room, 'onUniteGold', { playerList: [...room.members.values()].map((m) => ({ uid: m.uid, gold: m.gold })) });
  }

  // ---- match requests -------------------------------------------------------------------

  pickUpGold(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    const gold = v.int(body, 'gold', 1, MAX_GOLD_REQUEST);
    const goldUid = v.text(body, 'goldUid', 32);
    if (gold === undefined || goldUid === undefined || !/^-?\d+$/.test(goldUid)) return { code: codes.BAD_REQUEST };
    const who = room.members.get(r.uid);
    if (!who || !this.drives(room, ctx.uid, r.uid)) return { code: codes.BAD_REQUEST };
    if (room.type === 0 && room.ghost === r.uid) return { code: codes.GOLD_TAKEN };
    const ok = this.takeHeap(room, Number(goldUid), gold) || this.takeItemCoin(room, goldUid, gold) || this.takeLoose(room, gold);
    if (!ok) return { code: codes.GOLD_TAKEN };
    who.gold += gold;
    this.send(room, 'onPickUpGold', { uid: r.uid, gold, goldUid });
    if (who.gold >= room.condition) setImmediate(() => this.end(room, 'target'));
    return { code: codes.OK, gold: who.gold };
  }

  pickDownGold(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    const gold = v.int(body, 'gold', 1, MAX_GOLD_REQUEST);
    const goldUid = v.text(body, 'goldUid', 32);
    if (gold === undefined || goldUid === undefined || !/^-?\d{1,12}$/.test(goldUid)) return { code: codes.BAD_REQUEST };
    // Hits are detected by the client that drives the victim, so that client drops its gold.
    const who = room.members.get(r.uid);
    if (!who || !this.drives(room, ctx.uid, r.uid)) return { code: codes.BAD_REQUEST };
    if (who.gold < gold) return { code: codes.NOTHING_TO_DROP };
    who.gold -= gold;
    const key = Number(goldUid);
    this.addHeap(room, key, gold);
    if (this.itemOwner(room, goldUid)) room.looseKeys.add(key);
    this.send(room, 'onPickDownGold', { uid: r.uid, gold });
    return { code: codes.OK, gold: who.gold };
  }

  carried(room, uid) { return [...room.fish.values()].filter((c) => c === uid).length; }

  pickUpBox(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    const boxId = v.text(body, 'boxId', 64);
    if (boxId === undefined || !this.drives(room, ctx.uid, r.uid)) return { code: codes.BAD_REQUEST };
    if (room.fish.has(boxId)) {
      if (room.fish.get(boxId) !== null || this.carried(room, r.uid) > 0) return { code: codes.BOX_TAKEN };
      room.fish.set(boxId, r.uid);
    } else if (!this.openBox(room, r.uid, boxId)) {
      return { code: codes.BOX_TAKEN };
    }
    this.send(room, 'onPickUpBox', { uid: r.uid, boxId, boxCount: this.carried(room, r.uid) });
    return { code: codes.OK };
  }

  pickDownBox(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    const boxId = v.text(body, 'boxId', 64);
    if (boxId === undefined || !room.members.has(r.uid)) return { code: codes.BAD_REQUEST };
    // "9" stands for whatever fish the character carries.
    const name = boxId === '9' ? [...room.fish].find(([, c]) => c === r.uid)?.[0] : boxId;
    if (name === undefined || room.fish.get(name) !== r.uid) return { code: codes.NOTHING_TO_DROP };
    room.fish.set(name, null);
    this.send(room, 'onPickDownBox', { uid: r.uid, boxId, boxCount: this.carried(room, r.uid) });
    return { code: codes.OK };
  }

  exchangeGhost(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const { room } = r;
    if (room.type !== 0) return { code: codes.GHOST_REFUSED };
    // Only the client that drives the current ghost may pass the ghost on, to a participant.
    if (!room.members.has(r.uid) || r.uid === room.ghost || !this.drives(room, ctx.uid, room.ghost)) return { code: codes.GHOST_REFUSED };
    room.ghost = r.uid;
    this.send(room, 'onExchangeGhost', { uid: r.uid });
    return { code: codes.OK };
  }

  async controlTime(ctx, body) {
    const r = this.callerRoom(ctx, body);
    if (r.error) return { code: r.error };
    if (r.uid !== ctx.uid) return { code: codes.BAD_REQUEST };
    const p = await this.getProfile(ctx.uid);
    return p ? { code: codes.OK, gold: p.gold } : { code: codes.NO_ACCOUNT };
  }

  gridEvent(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const ok = v.int(body, 'gridId', 0, 1e6) !== undefined && v.int(body, 'face', -1, 3) !== undefined
      && v.num(body, 'heroSpeed', -100, 100) !== undefined && v.int(body, 'state', 0, 4) !== undefined
      && (body.faceProfab === '' || v.text(body, 'faceProfab', 128) !== undefined);
    return { code: ok ? codes.OK : codes.BAD_REQUEST };
  }

  logicEvent(ctx, body) {
    const r = this.matchRoom(ctx, body);
    if (r.error) return { code: r.error };
    const logicId = v.int(body, 'logicId', 0, 1e9);
    const ok = logicId !== undefined && v.int(body, 'action', -1e6, 1e6) !== undefined
      && v.int(body, 'itemId', -1, 1e6) !== undefined && v.int(body, 'gold', 0, MAX_GOLD_REQUEST) !== undefined;
    if (!ok || !this.drives(r.room, ctx.uid, r.uid)) return { code: codes.BAD_REQUEST };
    const count = (r.room.logic.get(logicId) || 0) + 1;
    r.room.logic.set(logicId, count);
    return { code: codes.OK, count };
  }

  // ---- end of a match -------------------------------------------------------------------

  end(room, why) {
    if (room.state !== 'running' || !this.rooms.has(room.id)) return;
    room.state = 'ended';
    this.clearTimers(room);
    const playerList = [...room.members.values()].sort((a, b) => b.gold - a.gold).map((m) => ({ uid: m.uid, gold: m.gold }));
    this.log(`room ${room.id}: match over (${why}); ${JSON.stringify(playerList)}`);
    const won = this.humans(room).filter((m) => m.gold > 0).map((m) => ({ uid: m.uid, gold: m.gold }));
    // The gold is stored before anyone is told of it: a crash in between must not show players
    // gold they never get. A failed store is logged and the match ends all the same.
    const stored = won.length ? Promise.resolve().then(() => this.credit(won)) : Promise.resolve();
    return stored.catch((e) => this.log(`room ${room.id}: crediting gold failed: ${e.message}`)).then(() => {
      this.send(room, 'onGameEnd', { playerList });
      const t = setTimeout(() => { if (this.rooms.get(room.id) === room) this.removeRoom(room); }, this.settings.endLingerSeconds * 1000);
      t.unref();
      room.timers.push(t);
    }).catch((e) => this.log(`room ${room.id}: ending the match failed: ${e.stack}`));
  }

  // ---- relay ----------------------------------------------------------------------------

  // Opening an item box is told to the others only by a relayed pick-up record
  // ("i|type|itemId|uid|posId|time"); one from the client driving the picker, for a box the
  // server put out and nobody has opened, opens it here too.
  relayedRecord(roomId, senderUid, record) {
    if (!record.startsWith('i|')) return;
    const room = this.rooms.get(roomId);
    const f = record.split('|');
    if (!room || room.state !== 'running' || f.length !== 6 || f[1] !== '0' || !this.drives(room, senderUid, f[3])) return;
    this.openBox(room, f[3], f[4]);
  }

  // A box opened by uid: gone, and good for one item's coins. False when there is no such box.
  openBox(room, uid, boxId) {
    if (!room.boxes.delete(boxId)) return false;
    room.itemCoinUses.set(uid, (room.itemCoinUses.get(uid) || 0) + ITEM_COIN_USES);
    return true;
  }

  relayDrives(roomId, senderUid, uid) {
    const room = this.rooms.get(roomId);
    return !!room && this.drives(room, senderUid, uid);
  }

  relayMember(roomId, uid) {
    const room = this.rooms.get(roomId);
    const m = room && room.members.get(uid);
    return m ? { human: m.human, ip: m.ip } : null;
  }
}


module.exports = { RoomService, SEATS };
