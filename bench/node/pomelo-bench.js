'use strict';
// The Node side of bench/pomelo-compare.sh: the npm package pomelo-protocol coding the same
// messages as bench/pomelo.cpp, and a Node client built on it doing request round trips
// against the fixture Pomelo app. Prints one JSON object with rates per second and, for the round
// trips, the client's CPU microseconds per round trip.
//   node pomelo-bench.js [gatePort] [seconds per round-trip run]
const path = require('path');
const net = require('net');

const serverRoot = path.resolve(__dirname, '../../server');
const { Package, Message, strencode, strdecode } = require(path.join(serverRoot, 'node_modules/pomelo-protocol'));

const ROUTE = 'room.roomHandler.pickUpGold';
const ROUTE_CODE = 7;
const PUSH_CODE = 3;
const REQUEST_BODY = { uid: '100023', roomId: '7781', gold: '30', goldUid: '100023|17' };
const RESPONSE_BODY = { code: 200, uid: '100023', gold: 1290, goldUid: '100023|17', list: [1, 2, 3, 4, 5, 6] };
// Bodies of real kinds, the same texts bench/pomelo.cpp decodes (bench/bodies.json).
const BODIES = JSON.parse(require('fs').readFileSync(path.join(__dirname, '..', 'bodies.json'), 'utf8'));

function rate(fn, seconds) {
  for (let i = 0; i < 20000; i++) fn(i); // warm-up
  let n = 0;
  const start = process.hrtime.bigint();
  const end = start + BigInt(Math.round(seconds * 1e9));
  let now = start;
  while (now < end) {
    for (let i = 0; i < 1000; i++) fn(n++);
    now = process.hrtime.bigint();
  }
  return n / (Number(now - start) / 1e9);
}

let sink = 0;
const requestBytes = strencode(JSON.stringify(REQUEST_BODY));
const responsePackage = Package.encode(Package.TYPE_DATA,
  Message.encode(4711, Message.TYPE_RESPONSE, 0, null, strencode(JSON.stringify(RESPONSE_BODY))));
const pushPackage = (text) => Package.encode(Package.TYPE_DATA,
  Message.encode(0, Message.TYPE_PUSH, 1, PUSH_CODE, strencode(text)));

const encode = (json, coded) => (i) => {
  const body = json ? strencode(JSON.stringify(REQUEST_BODY)) : requestBytes;
  const pkg = Package.encode(Package.TYPE_DATA,
    Message.encode(i + 1, Message.TYPE_REQUEST, coded ? 1 : 0, coded ? ROUTE_CODE : ROUTE, body));
  sink += pkg.length;
};
const decode = (bytes, json) => () => {
  const pkg = Package.decode(bytes);
  const msg = Message.decode(pkg.body);
  sink += json ? Object.keys(JSON.parse(strdecode(msg.body))).length : msg.body.length;
};

const coding = {
  encode_request: rate(encode(false, false), 1),
  encode_request_code: rate(encode(false, true), 1),
  encode_request_json: rate(encode(true, false), 1),
  encode_request_json_code: rate(encode(true, true), 1),
  decode_response: rate(decode(responsePackage, false), 1),
  decode_response_json: rate(decode(responsePackage, true), 1),
  bodies: BODIES.map((b) => ({
    name: b.name,
    bytes: Buffer.byteLength(b.body),
    decode: rate(decode(pushPackage(b.body), false), 0.5),
    decode_json: rate(decode(pushPackage(b.body), true), 0.5),
  })),
};

// A minimal Pomelo client on pomelo-protocol: handshake, ack after the answer, heartbeats,
// requests matched by id.
function roundTrips(port, window, seconds) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.setNoDelay(true);
    let buffer = Buffer.alloc(0);
    let nextId = 1, answered = 0, counting = false, started = 0, counted = 0;
    let heartbeat = 0, hbTimer = null;
    const route = 'gate.testHandler.echo';
    const send = () => {
      const id = nextId++;
      socket.write(Package.encode(Package.TYPE_DATA,
        Message.encode(id, Message.TYPE_REQUEST, 0, route, strencode(JSON.stringify(REQUEST_BODY)))));
    };
    let cpuStart = null;
    const finish = () => {
      clearTimeout(hbTimer);
      socket.destroy();
      const cpu = process.cpuUsage(cpuStart);
      resolve({ rate: counted / ((Date.now() - started) / 1000), cpu_us: (cpu.user + cpu.system) / Math.max(counted, 1) });
    };
    socket.on('error', reject);
    socket.on('connect', () => {
      socket.write(Package.encode(Package.TYPE_HANDSHAKE,
        strencode(JSON.stringify({ sys: { type: 'node', version: '0.1' }, user: {} }))));
    });
    socket.on('data', (chunk) => {
      buffer = buffer.length ? Buffer.concat([buffer, chunk]) : chunk;
      let at = 0;
      while (buffer.length - at >= 4) {
        const len = (buffer[at + 1] << 16) | (buffer[at + 2] << 8) | buffer[at + 3];
        if (buffer.length - at - 4 < len) break;
        const type = buffer[at];
        const body = buffer.subarray(at + 4, at + 4 + len);
        at += 4 + len;
        if (type === Package.TYPE_HANDSHAKE) {
          const answer = JSON.parse(strdecode(body));
          heartbeat = (answer.sys && answer.sys.heartbeat) || 0;
          socket.write(Package.encode(Package.TYPE_HANDSHAKE_ACK));
          for (let i = 0; i < window; i++) send();
          setTimeout(() => { counting = true; started = Date.now(); counted = 0; cpuStart = process.cpuUsage(); }, 300);
          setTimeout(finish, 300 + seconds * 1000);
        } else if (type === Package.TYPE_HEARTBEAT) {
          if (heartbeat) {
            clearTimeout(hbTimer);
            hbTimer = setTimeout(() => socket.write(Package.encode(Package.TYPE_HEARTBEAT)), heartbeat * 1000);
          }
        } else if (type === Package.TYPE_DATA) {
          const msg = Message.decode(body);
          JSON.parse(strdecode(msg.body));
          answered++;
          if (counting) counted++;
          send();
        }
      }
      buffer = at === buffer.length ? Buffer.alloc(0) : buffer.subarray(at);
    });
  });
}

(async () => {
  const port = parseInt(process.argv[2] || '0', 10);
  const seconds = parseFloat(process.argv[3] || '2');
  const result = { coding };
  if (port) {
    result.round_trips_window_1 = await roundTrips(port, 1, seconds);
    result.round_trips_window_64 = await roundTrips(port, 64, seconds);
  }
  result.sink = sink % 7;
  console.log(JSON.stringify(result));
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
