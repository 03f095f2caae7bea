'use strict';
// Every result code the server answers. Each must have an entry in the client's
// ErrorInfo.json (checked at start) so the client shows a real text.
module.exports = Object.freeze({
  OK: 200,
  FAIL: 500,
  BUSY: -1,
  LIMITED: -2,
  SESSION: -50,
  BAD_REQUEST: -100,
  BAD_LOGIN: -101,
  BAD_TICKET: -102,
  NO_ACCOUNT: -103,
  NO_SKIN: -200,
  NOT_FOR_SALE: -201,
  SKIN_OWNED: -202,
  NO_GOLD: -203,
  SKIN_NOT_OWNED: -204,
  NO_ROOM: -400,
  ROOM_FULL: -401,
  MATCH_OVER: -402,
  NOT_IN_ROOM: -403,
  MATCH_STARTED: -404,
  GOLD_TAKEN: -300,
  BOX_TAKEN: -301,
  GHOST_REFUSED: -302,
  NOTHING_TO_DROP: -303,
});
