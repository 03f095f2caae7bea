#!/usr/bin/env python3
"""Writes bench/bodies.json, the message bodies the JSON decode comparison uses, from the match
traces of a kept bots.py run: for every push route the largest body the clients received, and
the largest room list (the room.roomHandler.roomAddPlayer response, six players in a full room),
once as sent and once with every player's name lengthened to 40 characters, most of them
Chinese (about 1 KB, so the UTF-8 check has its share).

  bench/bots.py --clients 6 --seconds 45 --gate HOST:PORT --keep   (prints its run folder)
  bench/capture-bodies.py RUN_FOLDER
"""
import glob
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOM_LIST = "room.roomHandler.roomAddPlayer"


def text(body):
    return json.dumps(body, separators=(",", ":"), ensure_ascii=False)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    largest = {}
    for path in sorted(glob.glob(os.path.join(sys.argv[1], "c*", "trace.jsonl"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                rec = json.loads(line)
                kind, route = rec.get("k"), rec.get("route")
                if kind == "push" or (kind == "res" and route == ROOM_LIST):
                    t = text(rec["body"])
                    if len(t.encode()) > len(largest.get(route, "").encode()):
                        largest[route] = t
    if ROOM_LIST not in largest:
        sys.exit("no room list in the traces")
    rooms = json.loads(largest.pop(ROOM_LIST))
    if len(rooms.get("playerList", [])) != 6:
        sys.exit("the largest room list does not hold six players")
    long_names = json.loads(text(rooms))
    for p in long_names["playerList"]:
        p["name"] = (p["name"] + " " + "玩家名字" * 10)[:40]
    bodies = [{"name": "room list, six players", "route": ROOM_LIST, "body": text(rooms)},
              {"name": "room list, six long names", "route": ROOM_LIST, "body": text(long_names)}]
    bodies += [{"name": route, "route": route, "body": largest[route]} for route in sorted(largest)]
    with open(os.path.join(ROOT, "bench", "bodies.json"), "w", encoding="utf-8") as f:
        json.dump(bodies, f, indent=1, ensure_ascii=False)
        f.write("\n")
    for b in bodies:
        print("%-28s %5d B" % (b["name"], len(b["body"].encode())))


if __name__ == "__main__":
    main()
