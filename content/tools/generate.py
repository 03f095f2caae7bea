#!/usr/bin/env python3
"""Writes the repetitive parts of content/: the configuration tables, the maps, the
character, item and effect templates, the sprite and material catalogues, maps.json and
the asset bundles.

Run from anywhere: `python3 content/tools/generate.py`. The output is committed; the build
never runs this. Hand-made files (the scenes, README.md, Settings.json) are not touched.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
STREAMING = os.path.join(ROOT, "StreamingAssets")
RES = os.path.join(ROOT, "Resources")
DYN = os.path.join(RES, "DynamicLoad")


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump_table(value, loose=True) + "\n")


class Real(float):
    """A float that is always written with a decimal point (1.0, not 1): the tables tell
    integers from reals by the way the number is written."""


def dump_table(value, indent=0, loose=False):
    # json.dump writes 1.0 for floats already, but we keep our own writer so that a real
    # can never lose its point through an int slipping in.
    pad = "  " * indent
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = [f'{pad}  {json.dumps(k)}: {dump_table(v, indent + 1, loose)}' for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in value):
            return "[" + ", ".join(dump_table(v, 0, loose) for v in value) + "]"
        items = [pad + "  " + dump_table(v, indent + 1, loose) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    if isinstance(value, Real):
        text = repr(float(value))
        return text if ("." in text or "e" in text) else text + ".0"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        if loose:
            return json.dumps(value)
        raise ValueError("plain float in a table; use Real")
    return json.dumps(value)


def write_table(name, value):
    path = os.path.join(STREAMING, "Config", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump_table(value) + "\n")


# ---------------------------------------------------------------------------------------
# Roles and skins

ROLES = [
    # key, display name, colour tags of the six skins
    ("cat", "Cat"), ("dog", "Dog"), ("rabbit", "Rabbit"), ("panda", "Panda"),
    ("fox", "Fox"), ("pig", "Pig"), ("bear", "Bear"), ("duck", "Duck"),
    ("frog", "Frog"), ("monkey", "Monkey"), ("penguin", "Penguin"), ("tiger", "Tiger"),
]
SKIN_LOOKS = [
    # suffix of the skin name, colour tag, type (1 = on sale), price
    ("Classic", "white", 0, 0),
    ("Sunny", "yellow", 1, 300),
    ("Ocean", "blue", 1, 500),
    ("Forest", "green", 1, 800),
    ("Royal", "purple", 1, 1200),
    ("Festival", "red", 2, 2000),  # event skin: handed out, never sold
]
MATERIAL_SUFFIXES = ["", "_alpha", "_A", "_B", "_A_alpha", "_B_alpha"]


def skin_id(role_index, skin_index):
    # Unique across roles: a purchase names only the skin.
    return (role_index + 1) * 100 + skin_index + 1


def skins():
    out = []
    for r, (key, label) in enumerate(ROLES):
        role = []
        for s, (look, colour, kind, price) in enumerate(SKIN_LOOKS):
            tag = f"{key}_{s + 1:02d}"
            role.append({
                "id": skin_id(r, s),
                "prefab": f"People_2.0/r_{tag}",
                "skinname": f"{label} {look}",
                "mat": f"Materials_2.0/m_{tag}",
                "uiprefab": f"People_2.0/UI/ui_r_{tag}",
                "head": f"Head_2.0/head_{tag}",
                "head2": f"Head_2.0/head2_{tag}",
                "headpic": f"Head_2.0/headpic_{tag}",
                "color": colour,
                "type": kind,
                "sellNum": price,
            })
        out.append(role)
    return out


def skin_table():
    roles = []
    for r, role in enumerate(skins()):
        obj = {"role": r}
        for n, skin in enumerate(role, start=1):
            for field, value in skin.items():
                obj[f"{field}_{n}"] = value
        roles.append(obj)
    return {"Roles": roles}


# ---------------------------------------------------------------------------------------
# Items: row number = position + 1. Items 11 and 12 hang under their user.

ITEMS = [
    # name, script, uses, lead time (s), category
    ("Poop", "Bianbian", 3, 0.3, "thrown"),
    ("Snowball", "Xueqiu", 3, 0.2, "thrown"),
    ("Fishbone", "Yuci", 3, 0.2, "thrown"),
    ("Can", "Yilaguan", 1, 0.5, "thrown"),
    ("Trap", "BuShouJia", 3, 0.3, "placed"),
    ("Donut", "Tiantianquan", 1, 0.5, "placed"),
    ("Glue", "Jiaoshui", 1, 0.5, "placed"),
    ("Gold coin", "JinBi", 10, 0.1, "placed"),
    ("Magnet", "Xitieshi", 1, 0.1, "instant"),
    ("Push", "Tuitui", 5, 0.0, "instant"),
    ("Glove", "Shoutao", 5, 0.1, "held"),        # 11: follows the user
    ("Water gun", "Shuiqiang", 1, 0.2, "held"),  # 12: follows the user
    ("Speed up", "Jiasu", 1, 0.0, "status"),
    ("Slow down", "Jiansu", 1, 0.0, "status"),
    ("Blind", "Zhimang", 1, 0.0, "status"),
    ("Invisible", "Yinshen", 1, 0.0, "status"),
    ("Ice", "Jiebing", 1, 0.0, "status"),
    ("Reverse", "Fanxiang", 1, 0.0, "status"),
    ("Rebound", "Fantan", 1, 0.0, "status"),
    ("Gold scatter", "Dabianshen", 1, 0.0, "status"),
    ("Invincible", "Wudi", 1, 0.0, "status"),
]
ITEM_ID = {script: i + 1 for i, (_, script, _, _, _) in enumerate(ITEMS)}


def item_table():
    rows = []
    for name, script, uses, lead, _ in ITEMS:
        rows.append({
            "name": name,
            "icon": f"Icon_2.0/icon_{script.lower()}",
            "path": f"Item_2.0/{script}",
            "bullet": uses,
            "leadTime": Real(lead),
        })
    # Two arrays: numbering runs on across them (the second starts at row 13).
    return {"Throw": rows[:12], "Status": rows[12:]}


def effect_table():
    rows = []

    def row(item, kind, time, speed=0.0, speed_max=0.0, direction=0, path=""):
        rows.append({
            "ContinueTime": Real(time), "EffectType": kind, "Direction": direction,
            "Speed": Real(speed), "SpeedMax": Real(speed_max),
            "Path": path, "ItemID": ITEM_ID[item],
        })

    # 1 speed change, 2 spawned object, 3 and 4 layer change, 0 nothing to undo
    row("Jiasu", 1, 1.0, 0.5, 1.5)
    row("Jiansu", 1, 1.0, -0.5, 1.0)
    row("Xueqiu", 1, 1.0, -0.4, 1.0)
    row("Shuiqiang", 1, 1.0, -0.2, 1.0)
    row("Jiaoshui", 2, 1.0, -0.5, 1.0, 0, "Item_2.0/Effect_2.0/glue_buff")
    row("Tiantianquan", 2, 1.0, 0.0, 0.0, 0, "Item_2.0/Effect_2.0/donut_buff")
    row("Yinshen", 3, 1.0)
    row("Wudi", 4, 1.0)
    row("Shoutao", 0, 1.0, 1.0, 1.0, 1)
    row("Tuitui", 0, 1.0, 1.0, 3.0, 1)
    return {"Effects": rows}


def shop_table():
    groups_a = [
        [{"Color": c, "Achievement": a, "Money": m, "Cash": cash, "Textures": t}
         for c, a, m, cash, t in rows]
        for rows in [
            [("white", 0, 0, 0, "shop_white"), ("yellow", 0, 300, 3, "shop_yellow"),
             ("blue", 1, 500, 5, "shop_blue")],
            [("green", 2, 800, 8, "shop_green"), ("purple", 3, 1200, 12, "shop_purple")],
        ]
    ]
    groups_b = [[{"Color": "red", "Achievement": 5, "Money": 2000, "Cash": 20,
                  "Textures": "shop_red"}]]
    return {"Colors": groups_a, "Events": groups_b}


def loot_table():
    i = ITEM_ID
    attack = [i["Bianbian"], i["Xueqiu"], i["Yuci"], i["Yilaguan"], i["Shoutao"]]
    trick = [i["BuShouJia"], i["Tiantianquan"], i["Jiaoshui"], i["Zhimang"], i["Fanxiang"]]
    defend = [i["Jiasu"], i["Yinshen"], i["Fantan"], i["Wudi"], i["Tuitui"]]
    gold = [i["Xitieshi"], i["JinBi"], i["Dabianshen"], i["Jiansu"], i["Jiebing"],
            i["Shuiqiang"]]
    # Index 0: the ghost (ghost rooms) or the fish carrier (whale rooms); index k: place k-1.
    # The leader gets attack items, the trailers the catching-up ones.
    ghost = [
        [i["Jiasu"], i["Tuitui"], i["Zhimang"], i["Jiansu"]],
        attack + [i["Fantan"]],
        attack + trick[:2],
        attack[:3] + trick + defend[:1],
        trick + defend[:2] + gold[:1],
        defend + gold[:2],
        defend + gold,
    ]
    whale = [
        [i["Fantan"], i["Wudi"], i["Jiasu"], i["Yinshen"]],
        attack + trick[:1],
        attack + trick[:3],
        attack[:2] + trick + defend[:1],
    ]
    whale_more = [
        trick + defend[:3],
        defend + gold[:2],
        defend + gold,
    ]
    # The second and third arrays both go to the whale lists, indices running on.
    return {"Ghost": ghost, "Whale": whale, "WhaleLow": whale_more}


ERRORS = [
    (500, 1, "Request failed"),
    (-1, 1, "Server busy, try again"),
    (-2, 1, "Too many requests, wait a moment and try again"),
    (-50, 1, "Session expired, logging in again"),
    (-100, 1, "Bad request"),
    (-101, 1, "Wrong name or password"),
    (-102, 1, "Log-in ticket invalid or expired"),
    (-103, 1, "Account not found"),
    (-200, 1, "This skin does not exist"),
    (-201, 1, "This skin is not for sale"),
    (-202, 1, "You already own this skin"),
    (-203, 1, "Not enough gold"),
    (-204, 1, "You do not own this skin"),
    (-400, 1, "Room not found"),
    (-401, 1, "Room is full"),
    (-402, 1, "The match is over"),
    (-403, 1, "You are not in this room"),
    (-404, 1, "The match has already started"),
    (-300, 3, "Gold already taken"),
    (-301, 3, "Box already taken"),
    (-302, 3, "Ghost exchange refused"),
    (-303, 3, "Nothing to drop"),
]


def error_table():
    return {"Errors": [{"code": c, "type": t, "info": info} for c, t, info in ERRORS]}


def config_json():
    # The analytics collector listens on the local server's port base (3000) + 90.
    return {"VersionShow": "1.0.0", "IP": "127.0.0.1", "PORT": 3014,
            "VersionRes1": 1, "VersionRes2": 0, "VersionRes3": 0,
            "AnalyticsUrl": "http://127.0.0.1:3090/events",
            "AnalyticsKey": "7f3c2a9e4b1d4c8e9a6f0b2d5e8c1a47", "AnalyticsChannel": "local"}


# ---------------------------------------------------------------------------------------
# Maps. A map is a grid of tiles (TILE units square, top at height 0) with holes, breaking
# tiles "TG_<n>", ice and glue tiles, moving tiles over holes, grass, walls, obstacles and the
# marker groups. Markers that characters or items use must lie on plain ground.

TILE = 2.0
BASE_TILE = "Map/Tile"


def r3(v):
    return [round(float(x), 3) for x in v]


def marker(name, pos):
    x, z = pos[0], pos[-1]
    y = pos[1] if len(pos) == 3 else 0
    return {"name": name, "transform": {"position": r3([x, y, z])}}


def map_look(mesh, material, size, center=(0, 0, 0), color=None):
    r = {"type": "MeshRenderer", "mesh": mesh, "material": "DynamicLoad/Map/" + material,
         "size": r3(size), "center": r3(center)}
    if color:
        r["color"] = list(color)
    return r


def map_box(size, center, trigger=False):
    return {"type": "BoxCollider", "isTrigger": trigger, "center": r3(center), "size": r3(size)}


def placed(name, template, x, z, layer=None, rotation=None):
    node = {"name": name, "template": "DynamicLoad/" + template,
            "transform": {"position": r3([x, 0, z])}}
    if rotation:
        node["transform"]["rotation"] = r3(rotation)
    if layer:
        node["layer"] = layer
    return node


class Grid:
    """Cell coordinates (column, row) to world x, z of the cell's centre and back."""

    def __init__(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.cx, self.cz = (cols - 1) * TILE / 2, (rows - 1) * TILE / 2

    def world(self, c, r):
        return c * TILE - self.cx, r * TILE - self.cz

    def cell(self, x, z):
        return round((x + self.cx) / TILE), round((z + self.cz) / TILE)


def build_map(spec):
    grid = Grid(*spec["size"])
    holes = set(spec["holes"])
    breaking, special = spec["breaking"], spec["special"]
    children = []
    for r in range(grid.rows):
        for c in range(grid.cols):
            if (c, r) in holes:
                continue
            x, z = grid.world(c, r)
            if (c, r) in breaking:
                children.append(placed(breaking[(c, r)], "Map/Tile_Break", x, z, "GROUND"))
            else:
                children.append(placed(f"T_{c}_{r}", special.get((c, r), BASE_TILE), x, z, "GROUND"))
    for name, (c, r) in spec["movers"].items():
        assert (c, r) in holes, f"{spec['name']}: mover {name} must start over a hole"
        children.append(placed(name, BASE_TILE, *grid.world(c, r), "GROUND"))
    children.append({"name": "P", "children": [marker(str(i), p) for i, p in enumerate(spec["seats"])]})
    children.append({"name": "M", "children": [marker(n, p) for n, p in spec["waypoints"].items()]})
    children.append({"name": "I", "children": [marker(f"I{i}", p) for i, p in enumerate(spec["items"])]})
    children.append({"name": "C", "children": [marker(f"C{i}", p) for i, p in enumerate(spec["camera"])]})
    children.append({"name": "G", "children": [
        {"name": group, "children": [marker(str(kind), (x, z)) for kind, x, z in coins]}
        for group, coins in spec["gold"].items()]})
    children.append({"name": "B", "children": [marker(f"Fish{i + 1}", p) for i, p in enumerate(spec["fish"])]})
    for name, (x, z) in spec["obstacles"].items():
        children.append(placed(name, "Map/Obstacle", x, z, "FSCENEOBJ"))
    for name, (x, z, multy) in spec["grass"].items():
        children.append(placed(name, "Map/Grass_Multy" if multy else "Map/Grass", x, z))
    for name, (x, z, yaw) in spec["walls"].items():
        template = "Map/Wall_Break" if name.startswith("BWall") else "Map/Wall_Rebound"
        children.append(placed(name, template, x, z, rotation=(0, yaw, 0)))
    check_map(spec, grid)
    return {"name": spec["name"], "layer": "GROUND", "children": children}


def check_map(spec, grid):
    """Seats, item points and fish points lie on plain free tiles; coins on any lasting one."""
    lasting = set(spec["holes"]) | set(spec["breaking"])
    lasting |= {grid.cell(x, z) for x, z in spec["obstacles"].values()}
    lasting |= {grid.cell(x, z) for x, z, _ in spec["walls"].values()}
    plain = lasting | set(spec["special"])
    points = [("seat", p, plain) for p in spec["seats"]] + [("item", p, plain) for p in spec["items"]]
    points += [("fish", p, plain) for p in spec["fish"]]
    points += [("coin", (x, z), lasting) for coins in spec["gold"].values() for _, x, z in coins]
    for what, (x, z), bad in points:
        cell = grid.cell(x, z)
        ok = 0 <= cell[0] < grid.cols and 0 <= cell[1] < grid.rows and cell not in bad
        assert ok, f"{spec['name']}: {what} at {(x, z)} is not on a fitting tile"
    names = [f"T_{c}_{r}" for c in range(grid.cols) for r in range(grid.rows)]
    names += list(spec["breaking"].values()) + list(spec["movers"])
    assert len(names) == len(set(names)), f"{spec['name']}: a tile name is used twice"


def line_coins(kinds, start, step):
    return [(k, start[0] + i * step[0], start[1] + i * step[1]) for i, k in enumerate(kinds)]


MAPS = [
    {
        # 10 x 10 tiles; a channel down the middle that a moving tile travels round.
        "id": 1, "name": "Map1", "sky": 1, "roomTypes": [0, 1],
        "size": (10, 10),
        "holes": [(c, r) for c in (4, 5) for r in range(2, 8)],
        "movers": {"Move_1": (4, 2)},
        "waypoints": {"1": (-1, -5), "2": (-1, 5), "3": (1, 5), "4": (1, -5)},
        "breaking": {(1, 1): "TG_3", (8, 8): "TG_4", (1, 8): "TG_5", (8, 1): "TG_2"},
        "special": {(2, 6): "Map/Tile_Ice", (7, 3): "Map/Tile_Ice",
                    (6, 6): "Map/Tile_Glue", (3, 3): "Map/Tile_Glue"},
        "seats": [(-7, -1), (7, 1), (-3, 7), (3, -7), (-7, 5), (7, -5)],
        "items": [(-5, -5), (5, 5), (-5, 5), (5, -5), (-1, -9), (1, 9), (-9, 1), (9, -1),
                  (-3, 1), (3, -1)],
        "camera": [(0, 14, -18), (12, 10, -8), (8, 8, 8)],
        "gold": {
            "1": line_coins([1, 1, 2, 3], (-9, -3), (2, 0)),
            "2": line_coins([1, 2, 3, 2, 1], (5, -9), (0, 2)),
            "3": line_coins([3, 3, 2, 1], (-9, 9), (2, 0)),
        },
        "fish": [(-5, -1), (5, 1), (-3, -9), (3, 9)],
        "obstacles": {"Rock1": (-3, 5), "Rock2": (3, -5)},
        "grass": {"Grass_1": (7, -9, False), "Grass_2": (-7, 9, True)},
        "walls": {"BWall_1": (9, 7, 90), "RWall_1": (-9, -5, 90)},
        "bombs": ["Bom1", "Bom2"],
        "replacements": ["Map/Tile_Ice", "Map/Tile_Glue"],
    },
    {
        # 12 x 8 tiles without corners; a channel across the middle with a moving tile.
        "id": 2, "name": "Map2", "sky": 2, "roomTypes": [0, 1],
        "size": (12, 8),
        "holes": [(0, 0), (11, 0), (0, 7), (11, 7)] + [(c, r) for c in range(3, 9) for r in (3, 4)],
        "movers": {"Move_1": (3, 3)},
        "waypoints": {"1": (-5, -1), "2": (5, -1), "3": (5, 1), "4": (-5, 1)},
        "breaking": {(2, 2): "TG_2", (9, 5): "TG_3", (2, 5): "TG_4", (9, 2): "TG_5"},
        "special": {(4, 1): "Map/Tile_Ice", (7, 6): "Map/Tile_Ice", (4, 6): "Map/Tile_Glue",
                    (7, 1): "Map/Tile_Glue"},
        "seats": [(-9, -1), (9, 1), (-5, -5), (5, 5), (-1, 7), (1, -7)],
        "items": [(-9, 5), (9, -5), (-1, -3), (1, 3), (-9, -5), (9, 5), (-1, 5), (1, -5),
                  (-11, 1), (11, -1)],
        "camera": [(-16, 12, -12), (0, 12, -14), (14, 9, -6)],
        "gold": {
            "1": line_coins([1, 2, 3, 2, 1], (-9, -7), (2, 0)),
            "2": line_coins([1, 1, 2, 3], (1, 7), (2, 0)),
            "3": line_coins([2, 3, 3, 2], (-11, -3), (0, 2)),
        },
        "fish": [(-9, 1), (9, -1), (-3, -3), (3, 3)],
        "obstacles": {"Rock1": (-1, -5)},
        "grass": {"Grass_1": (-9, -3, False), "Grass_2": (9, 3, True)},
        "walls": {"BWall_1": (-5, 7, 0), "RWall_1": (7, -7, 0)},
        "bombs": ["Bom1", "Bom3"],
        "replacements": ["Map/Tile_Ice"],
    },
]

# Bomb salvos: child names are the flight styles "1" to "4"; (style, x) along the arena's
# near edge, flying across it (+z).
SALVOS = {
    "Bom1": [("1", -4), ("1", 0), ("1", 4)],
    "Bom2": [("2", -3), ("3", 3)],
    "Bom3": [("4", 0), ("1", -6), ("1", 6)],
}

MAP_MATERIALS = {
    "tile": (0.85, 0.8, 0.65, 1), "tile_break": (0.75, 0.55, 0.4, 1), "ice": (0.7, 0.9, 1, 0.9),
    "glue": (0.95, 0.85, 0.3, 1), "grass": (0.3, 0.75, 0.3, 1), "wall": (0.6, 0.6, 0.65, 1),
    "wall_cracked": (0.5, 0.45, 0.45, 1), "rubble": (0.4, 0.38, 0.35, 1),
    "rebound": (0.4, 0.6, 0.95, 1), "rock": (0.45, 0.42, 0.4, 1), "hit": (1, 0.9, 0.6, 1),
    "bomb": (0.2, 0.2, 0.2, 1),
}


def map_materials():
    return {"DynamicLoad/Map/" + name: {"color": list(colour), "shader": "Toon"}
            for name, colour in MAP_MATERIALS.items()}


def tile_template(name, material, collider_name=None):
    # Kinematic while in place; a drop makes it fall. The first child carries the conveyor
    # animation; ice and glue are known by the name of the collider's object ("b", "j").
    box = map_box([TILE, 0.5, TILE], [0, -0.25, 0])
    node = {"name": name, "layer": "GROUND",
            "components": [{"type": "Ground"}, {"type": "Rigidbody", "isKinematic": True, "useGravity": True},
                           map_look("Box", material, [TILE, 0.5, TILE], [0, -0.25, 0])],
            "children": [{"name": "Belt", "layer": "GROUND",
                          "components": [{"type": "Animator", "clips": [{"name": "Run", "length": 1.0, "loop": True}]}]}]}
    if collider_name:
        node["children"].insert(0, {"name": collider_name, "layer": "GROUND", "components": [box]})
    else:
        node["components"].insert(2, box)
    return node


def grass_template(name, multy):
    # A patch with several overlapping volumes counts a character in once per volume.
    # The volumes start above the tiles' tops so that they meet characters, not tiles.
    volumes = [map_box([2.4, 1.8, 2], [-0.9, 1.1, 0], True), map_box([2.4, 1.8, 2], [0.9, 1.1, 0], True)] if multy \
        else [map_box([2, 1.8, 2], [0, 1.1, 0], True)]
    width = 3.6 if multy else 2
    blades = [{"name": f"Blade{i}",
               "transform": {"position": r3([(i - 1) * width / 3, 0, 0])},
               "components": [{"type": "Animator", "clips": [{"name": "Sway", "length": 1.0, "loop": True}]},
                              map_look("Box", "grass", [width / 3, 1.2, 1.8], [0, 0.6, 0])]}
              for i in range(3)]
    return {"name": name, "components": [{"type": "Grass", "_multy": multy}] + volumes, "children": blades}


def wall_looks(parts):
    # Solid parts lie on "FSCENEOBJ": nothing is placed or revived there.
    return [{"name": n, "layer": "FSCENEOBJ" if solid else "SCENEOBJ", "active": active,
             "components": ([map_box([2, 1.5, 0.5], [0, 0.75, 0])] if solid else []) +
                           [map_look("Box", material, [2, height, 0.5], [0, height / 2, 0])]}
            for n, material, height, solid, active in parts]


def write_map_parts():
    mapdir = os.path.join(DYN, "Map")
    write_json(os.path.join(mapdir, "Tile.json"), tile_template("Tile", "tile"))
    write_json(os.path.join(mapdir, "Tile_Break.json"), tile_template("Tile_Break", "tile_break"))
    write_json(os.path.join(mapdir, "Tile_Ice.json"), tile_template("Tile_Ice", "ice", "b"))
    write_json(os.path.join(mapdir, "Tile_Glue.json"), tile_template("Tile_Glue", "glue", "j"))
    write_json(os.path.join(mapdir, "Obstacle.json"), {
        "name": "Obstacle", "layer": "FSCENEOBJ",
        "components": [map_box([1, 1.5, 1], [0, 0.75, 0]), map_look("Box", "rock", [1, 1.5, 1], [0, 0.75, 0])]})
    write_json(os.path.join(mapdir, "Grass.json"), grass_template("Grass", False))
    write_json(os.path.join(mapdir, "Grass_Multy.json"), grass_template("Grass_Multy", True))
    write_json(os.path.join(mapdir, "WallHit.json"), {
        "name": "WallHit", "components": [map_look("DynamicLoad/Map/WallHit", "hit", [1, 1, 1], [0, 0.8, 0]), life_time(0.4)]})
    write_json(os.path.join(mapdir, "Wall_Break.json"), {
        "name": "Wall_Break", "layer": "SCENEOBJ",
        "components": [{"type": "BrokenWall", "_hitEffect": "DynamicLoad/Map/WallHit"},
                       map_box([2.2, 1.6, 0.9], [0, 0.8, 0], True)],
        "children": wall_looks([("Intact", "wall", 1.5, True, True), ("Cracked", "wall_cracked", 1.2, True, False),
                                ("Broken", "rubble", 0.2, False, False)])})
    write_json(os.path.join(mapdir, "Wall_Rebound.json"), {
        "name": "Wall_Rebound", "layer": "SCENEOBJ",
        "components": [{"type": "ReboundWall"}, map_box([2.2, 1.6, 0.9], [0, 0.8, 0], True)],
        "children": wall_looks([("Look", "rebound", 1.5, True, True)])})
    write_json(os.path.join(DYN, "Scene_Object", "Bom.json"), {
        "name": "Bom", "layer": "ITEM",
        "components": [{"type": "BomScript"}, map_box([0.6, 0.6, 0.6], [0, 0, 0], True),
                       map_look("DynamicLoad/Scene_Object/Bom", "bomb", [1, 1, 1])]})


def write_maps():
    write_map_parts()
    entries = []
    for spec in MAPS:
        write_json(os.path.join(DYN, "Map", spec["name"] + ".json"), build_map(spec))
        map_name = f"Map/{spec['name']}"
        edge = -(spec["size"][1] * TILE / 2 + 2)
        for salvo in spec["bombs"]:
            kids = [{"name": style, "template": "DynamicLoad/Scene_Object/Bom",
                     "transform": {"position": r3([x, 0.5, edge])}}
                    for style, x in SALVOS[salvo]]
            write_json(os.path.join(DYN, "Scene_Object", "Map", f"{spec['name']}_{salvo}.json"),
                       {"name": f"{spec['name']}_{salvo}", "children": kids})
        entries.append({
            "id": spec["id"],
            "template": "DynamicLoad/" + map_name,
            "sky": spec["sky"],
            "roomTypes": spec["roomTypes"],
            # What the room's start push carries: resource names below DynamicLoad/.
            "mapName": map_name,
            "skyName": f"Sky_2.0/sky_{spec['sky']}",
            "bombs": spec["bombs"],
            "seats": len(spec["seats"]),
            # Arena events: moving tiles with their waypoint loop, models a tile may take.
            "movers": [{"tile": name, "waypoints": list(spec["waypoints"])} for name in spec["movers"]],
            "baseTile": BASE_TILE,
            "replacements": spec["replacements"],
        })
    write_json(os.path.join(ROOT, "maps.json"), {"maps": entries})


# ---------------------------------------------------------------------------------------
# Characters, items, effects: engine-level parts only. The game's own components (Person,
# StateCom, the item scripts) are added to the base templates by the subsystems that define them.

def sphere(radius, trigger=True, center=(0, 0.5, 0)):
    return {"type": "SphereCollider", "isTrigger": trigger, "center": list(center), "radius": radius}


def box(size, trigger=False, center=(0, 0, 0)):
    return {"type": "BoxCollider", "isTrigger": trigger, "center": list(center), "size": list(size)}


def rigidbody(kinematic=False, gravity=True):
    return {"type": "Rigidbody", "isKinematic": kinematic, "useGravity": gravity}


# Roles whose body is two meshes (materials "_A" and "_B"); the others have one.
TWO_MESH_ROLES = {"penguin", "tiger"}
# Animation states every character plays: name, loops.
PERSON_STATES = [("Idle", True), ("Run", True), ("Skill", False), ("SkillRun", False), ("Blown", True),
                 ("State5", True), ("Fly", True), ("State7", True), ("Drop", True), ("State9", True),
                 ("Out", True)]
# A still character keeps its trigger on the ground: no gravity, no tipping, no sinking.
PERSON_CONSTRAINTS = 4 | 112  # FreezePositionY | FreezeRotation


def renderer(mesh, size, center=(0, 0, 0), material="", color=None, skinned=True):
    node = {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer", "mesh": mesh,
            "size": list(size), "center": list(center)}
    if material:
        node["material"] = material
    if color:
        node["color"] = list(color)
    return node


def person_body(skin, role):
    """The body node of one skin: an animator, then its mesh as the first child, or (two-mesh
    skins) a bone first and the two meshes under the second child."""
    mat = "DynamicLoad/" + skin["mat"]
    model = role_model(role)
    body = {"name": "body", "components": [{"type": "Animator", "controller": "Anim/Person"}]}
    if role in TWO_MESH_ROLES:
        body["children"] = [
            {"name": "Bone"},
            {"name": "Model", "children": [
                {"name": "MeshA", "components": [renderer(model + "#Body", (1, 1, 1), BODY_MIDDLE, mat + "_A")]},
                {"name": "MeshB", "components": [renderer(model + "#Head", (1, 1, 1), BODY_MIDDLE, mat + "_B")]}]}]
    else:
        body["children"] = [{"name": "Mesh", "components": [renderer(model, (1, 1, 1), BODY_MIDDLE, mat)]}]
    return body


# A model shown in the UI turns its face (+z) towards the viewer.
FACING_VIEWER = {"rotation": [0, 180, 0]}
# The models (content/tools/make_models.py): one per role, its origin at the body's middle.
BODY_MIDDLE = (0, 0.65, 0)


def role_model(role):
    return f"DynamicLoad/People_2.0/r_{role}"


def write_people():
    people = os.path.join(DYN, "People_2.0")
    write_json(os.path.join(RES, "Anim", "Person.json"), {
        "parameter": "state", "default": "Idle",
        "clips": [{"name": name, "value": k, "length": 0.6 if not loop else 1.0, "loop": loop}
                  for k, (name, loop) in enumerate(PERSON_STATES)]
        # The win pose: the end screen's winner and the gallery play it by name; no state selects it.
        + [{"name": "Win", "length": 1.0, "loop": True}]})
    write_json(os.path.join(people, "Base", "Person.json"), {
        "name": "Person", "layer": "PERSON",
        "components": [
            sphere(0.6, center=(0, 0.6, 0)),
            {"type": "Rigidbody", "isKinematic": False, "useGravity": False, "constraints": PERSON_CONSTRAINTS},
            {"type": "StateCom"},
            {"type": "Person", "_footEffect": "DynamicLoad/People_2.0/RunEffects_2.0/er_r_foot"},
            {"type": "CTTouch", "_self": ""}],
        "children": [
            {"name": "TW", "transform": {"position": [0, 0.05, 0]}},
            # One slot per effect name: item effects are placed under "TX/<effect name>".
            {"name": "TX", "children": [{"name": fx} for fx in EFFECTS]},
            {"name": "ZD", "transform": {"position": [0, 0.6, 0.6]}},
        ]})
    write_json(os.path.join(people, "Base", "PersonUI.json"), {"name": "PersonUI", "layer": "UI"})
    for r, role in enumerate(skins()):
        key = ROLES[r][0]
        for skin in role:
            write_json(os.path.join(DYN, skin["prefab"] + ".json"),
                       {"name": os.path.basename(skin["prefab"]),
                        "template": "DynamicLoad/People_2.0/Base/Person",
                        "children": [person_body(skin, key)]})
            # The lobby's, the shop's and the end screen's model of the skin: its body alone.
            write_json(os.path.join(DYN, skin["uiprefab"] + ".json"),
                       {"name": os.path.basename(skin["uiprefab"]),
                        "template": "DynamicLoad/People_2.0/Base/PersonUI",
                        "children": [dict(person_body(skin, key), transform=FACING_VIEWER)]})
    # The carried or lying fish has a body of its own so that its trigger reports to the fish,
    # not to the character carrying it.
    write_json(os.path.join(people, "m_r_fish_01.json"), {
        "name": "m_r_fish_01", "layer": "FISH",
        "components": [sphere(0.6), rigidbody(kinematic=True, gravity=False), {"type": "TouchFish", "_collider": ""}],
        "children": [{"name": "body", "components": [renderer("DynamicLoad/People_2.0/m_r_fish_01", (1, 1, 1), (0, 0.3, 0), color=(1, 1, 1, 1), skinned=False)],
                      "children": [{"name": "Bone001", "children": [
                          {"name": "PeoplePoint", "transform": {"position": [0, 0.4, 0]}}]}]}]})
    # The ghost model: the mesh first, its own kinematic body (GhostTouch hears its child's
    # trigger) and the trigger on the grandchild "Touch" with GhostTouchT.
    write_json(os.path.join(people, "m_r_ghost.json"), {
        "name": "m_r_ghost", "layer": "GHOST",
        "components": [{"type": "Animator", "controller": "Anim/Person"},
                       rigidbody(kinematic=True, gravity=False), {"type": "GhostTouch"}],
        "children": [{"name": "Mesh", "components": [renderer("DynamicLoad/People_2.0/m_r_ghost", (1, 1, 1), (0, 0.8, 0), "DynamicLoad/ghost")]},
                     {"name": "Touch", "layer": "GHOST", "components": [sphere(0.6, center=(0, 0.6, 0)), {"type": "GhostTouchT"}]}]})
    # The marks on the ground under the characters (content/tools/make_models.py).
    for fx, colour in (("er_r_ghost", (0.7, 0.7, 1, 0.6)), ("numberOne", (1, 0.85, 0.2, 1)), ("er_r_foot", (1, 1, 1, 0.5))):
        write_json(os.path.join(people, "RunEffects_2.0", fx + ".json"),
                   {"name": fx, "components": [renderer(f"DynamicLoad/People_2.0/RunEffects_2.0/{fx}", (1, 1, 1), color=colour,
                                                        skinned=False)]})
    write_json(os.path.join(DYN, "peoplefoot.json"),
               {"name": "peoplefoot", "components": [renderer("DynamicLoad/peoplefoot", (1, 1, 1), (0, 0.02, 0), skinned=False)]})


FX = "DynamicLoad/Item_2.0/Effect_2.0/"
ITEM_TINT = {"thrown": (0.55, 0.35, 0.2, 1), "placed": (0.9, 0.8, 0.3, 1), "instant": (0.6, 0.6, 0.9, 1),
             "held": (0.3, 0.6, 1, 1)}


def life_time(seconds):
    """The component that ends an effect object `seconds` after its first frame."""
    return {"type": "DestroyMe", "_lifeTime": seconds}


# The item models (content/tools/make_models.py), each centred where its look is.
ONE, WHITE = (1, 1, 1), (1, 1, 1, 1)


def item_model(name):
    return "DynamicLoad/Item_2.0/" + name


def look(mesh, size, color, center=(0, 0, 0), glow=0.0):
    node = renderer(mesh, size, center, color=color, skinned=False)
    if glow:
        node["glow"] = glow
    return node


def item_script(script, **fields):
    node = {"type": script}
    for key, value in fields.items():
        node[key] = FX + value if key.endswith(("Effect", "_beaten")) else value
    return node


# The script of each item, its fields, and the child nodes it looks for. Placed items lie
# 1.2 units behind their user (their holder stands on the user), so they do not catch it at once.
BEHIND = {"position": [0, 0, -1.2]}
ITEM_PARTS = {
    "Bianbian": ([item_script("Bianbian", _flyTime=2.0, _flySpeed=6.0, _hitEffect="hit_bianbian")], []),
    "Xueqiu": ([item_script("Xueqiu", _flyTime=2.0, _flySpeed=6.0, _slowPercent=-0.4, _slowTime=1.0,
                            _hitEffect="hit_xueqiu")], []),
    "Yuci": ([item_script("Yuci", _flyTime=2.0, _flySpeed=6.0, _hurtNum=1, _beaten="beaten")], []),
    "Yilaguan": ([item_script("Yilaguan", _stopTime=3.0, _moveSpeed=3.0), {"type": "Animator", "controller": "Anim/Yilaguan"}],
                 []),
    "BuShouJia": ([], [{"name": "Trap", "layer": "ITEM", "transform": BEHIND,
                        "components": [item_script("BuShouJia", _stopTime=1.0), sphere(0.5),
                                       look(item_model("BuShouJia#Trap"), ONE, WHITE)],
                        "children": [{"name": "Effect", "active": False,
                                      "components": [look(item_model("BuShouJia#Snap"), ONE, WHITE)]}]}]),
    "Tiantianquan": ([item_script("Tiantianquan", _stopTime=1.0)],
                     [{"name": "Ring", "layer": "ITEM", "transform": {"position": [0, 0, -1.5]},
                       "components": [{"type": "OnTrigger"}, sphere(0.7),
                                      look(item_model("Tiantianquan"), ONE, WHITE)]}]),
    "Jiaoshui": ([item_script("Jiaoshui", _stopTime=1.0, _glussSpeed=-0.5, _buffEffect="glue_buff"), sphere(1.2)], []),
    "JinBi": ([item_script("JinBi", _moneyNum=10), sphere(0.4, center=(0, 0.4, -1.2))], []),
    "Xitieshi": ([item_script("Xitieshi", _r=4.0, _flyspeed=5.0)], []),
    "Tuitui": ([item_script("Tuitui", _moveDistance=3.0, _moveSpeed=6.0)], []),
    "Shoutao": ([item_script("Shoutao", _moveTime=1.0, _stopTime=1.0, _blowDistance=3.0, _hitEffect="hit_shoutao"),
                 box((1.2, 1, 1.2), True, (0, 0.5, 0.8))], []),
    "Shuiqiang": ([item_script("Shuiqiang", _speedSlow=-0.2, _slowTime=1.0, _effectTime=2.0, _castEffect="cast_item")],
                  [{"name": "Spray", "layer": "ITEM",
                    "components": [{"type": "ShuiqiangOnTrigger"}, box((1, 1, 3), True, (0, 0.5, 1.5)),
                                   look(item_model("Shuiqiang#Spray"), ONE, (1, 1, 1, 0.65))]}]),
    "Jiasu": ([item_script("Jiasu", _speedPercent=0.5, _stopTime=1.0)], []),
    "Jiansu": ([item_script("Jiansu", _speedPercent=-0.5, _stopTime=1.0, _buffEffect="buff_slow",
                            _castEffect="cast_item")], []),
    "Zhimang": ([item_script("Zhimang", _stopTime=1.0, _castEffect="cast_item")], []),
    "Yinshen": ([item_script("Yinshen", _stopTime=1.0, _alpha=1.0)], []),
    "Jiebing": ([item_script("Jiebing", _stopTime=1.0, _iceSpeed=0.8)], []),
    "Fanxiang": ([item_script("Fanxiang", _stopTime=1.0, _hitEffect="buff_reverse", _buffEffect="buff_reverse",
                              _castEffect="cast_item")], []),
    "Fantan": ([item_script("Fantan", _stopTime=1.0, _buffEffect="buff_rebound")], []),
    "Dabianshen": ([item_script("Dabianshen", _stayTime=1.0, _goldLostNum=1, _losttime=3.0, _hitEffect="buff_gold",
                                _buffEffect="buff_gold", _castEffect="cast_item")], []),
    "Wudi": ([item_script("Wudi", _stopTime=1.0, _castEffect="cast_item")], []),
}
# Looks of the items that lie or fly on the arena.
ITEM_LOOKS = {
    "Bianbian": look(item_model("Bianbian"), ONE, WHITE, (0, 0.3, 0)),
    "Xueqiu": look(item_model("Xueqiu"), ONE, WHITE, (0, 0.3, 0)),
    "Yuci": look(item_model("Yuci"), ONE, WHITE, (0, 0.4, 0)),
    "Yilaguan": look(item_model("Yilaguan"), ONE, WHITE, (0, 0.35, 0)),
    "Jiaoshui": look(item_model("Jiaoshui"), ONE, (1, 1, 1, 0.7)),
    "JinBi": look(item_model("JinBi"), ONE, (1, 0.85, 0.2, 1), (0, 0, -1.2), glow=0.5),
    "Shoutao": look(item_model("Shoutao"), ONE, WHITE, (0, 0.6, 0.8)),
    "Shuiqiang": look(item_model("Shuiqiang#Gun"), ONE, WHITE),
    "Xitieshi": look(item_model("Xitieshi"), ONE, WHITE, (0, 0.45, 0)),
    "Tuitui": look(item_model("Tuitui"), ONE, WHITE),
}
# A status item's emblem turns over its user's head while the item lasts (the invisibility
# potion see-through).
STATUS_LOOK_HEIGHT, STATUS_LOOK_SIZE = 1.9, (1.4, 1.4, 1.4)
SEE_THROUGH = {"Yinshen": 0.6}


def turning(speed=250.0):
    """The component that turns its object about the vertical, 0.02 x speed degrees a frame."""
    return {"type": "RotateMe", "_speed": speed}


def status_look(script):
    return {"name": "Look", "transform": {"position": [0, STATUS_LOOK_HEIGHT, 0]},
            "components": [look(item_model(script), STATUS_LOOK_SIZE, (1, 1, 1, SEE_THROUGH.get(script, 1))), turning(150.0)]}
# The effects (children of a character's "TX" node or of the skill system; "TX" has one child per
# effect, so each effect finds its place): each its own model, its origin at the character's
# feet. The glue's effect is kept 0.2 above the feet; the bubble of the rebound shield is
# see-through; stars, arrows, coins and twinkles go round.
EFFECTS = ["hit_bianbian", "hit_xueqiu", "hit_yuci", "hit_shoutao", "buff_slow", "buff_stop", "buff_reverse",
           "buff_blind", "buff_rebound", "buff_gold", "cast_item", "glue_buff", "donut_buff", "beaten"]
EFFECT_CENTRE = {"glue_buff": (0, -0.2, 0)}
EFFECT_ALPHA = {"buff_rebound": 0.4}
TURNING_EFFECTS = {"beaten", "buff_reverse", "buff_gold", "cast_item"}
COINS = {"copper": ((0.8, 0.5, 0.3, 1), 10), "silver": ((0.85, 0.85, 0.9, 1), 20), "gold": ((1, 0.85, 0.2, 1), 30)}

def write_items():
    item_dir = os.path.join(DYN, "Item_2.0")
    # The can drops in front of its user, then starts rolling; states 1 and 2 are its turns.
    write_json(os.path.join(RES, "Anim", "Yilaguan.json"), {
        "parameter": "state",
        "clips": [{"name": "Drop", "value": 0, "length": 0.3, "next": "Roll",
                   "events": [{"time": 0.3, "method": "StartPull"}]},
                  {"name": "Roll", "length": 1.0, "loop": True},
                  {"name": "TurnBack", "value": 1, "length": 0.2, "next": "Roll"},
                  {"name": "TurnAgain", "value": 2, "length": 0.2, "next": "Roll"}]})
    for _, script, _, _, kind in ITEMS:
        components, children = ITEM_PARTS[script]
        node = {"name": script, "layer": "ITEM", "components": list(components)}
        if kind in ("thrown", "placed", "held") and not children:
            if not any(c["type"].endswith("Collider") for c in components):
                node["components"].append(sphere(0.4, center=(0, 0.4, 0)))
        if kind == "thrown":
            # Static arena objects report to a trigger only when the trigger moves as a body.
            node["components"].append(rigidbody(kinematic=True, gravity=False))
        if script in ITEM_LOOKS:
            node["components"].append(ITEM_LOOKS[script])
        if kind == "status":
            children = [status_look(script)]
        if children:
            node["children"] = children
        write_json(os.path.join(item_dir, script + ".json"), node)
    # Boxes and coins the tool manager places, the coins flying to a magnet, hazards.
    write_json(os.path.join(item_dir, "Box.json"), {
        "name": "Box", "layer": "ITEM",
        "components": [{"type": "BoxTouch"}, box((1, 1, 1), True, (0, 0.5, 0)),
                       look(item_model("Box"), ONE, (0.95, 0.6, 0.2, 1), (0, 0.4, 0))]})
    for coin, (colour, _) in COINS.items():
        write_json(os.path.join(item_dir, f"Gold_{coin}.json"), {
            "name": f"Gold_{coin}", "layer": "GOLD",
            "components": [{"type": "BoxTouch"}, box((0.6, 0.6, 0.6), True, (0, 0.3, 0)),
                           look(item_model(f"Gold_{coin}"), ONE, colour, (0, 0.3, 0), glow=0.3)]})
        write_json(os.path.join(item_dir, f"Show_{coin}.json"), {
            "name": f"Show_{coin}", "components": [look(item_model(f"Gold_{coin}"), (0.8, 0.8, 0.8), colour, glow=0.5)]})
        # The pick-up flash ends by itself; its "Fx/Sound" source is enabled and played for the
        # local player only.
        write_json(os.path.join(item_dir, "Effect_2.0", f"eat_{coin}.json"), {
            "name": f"eat_{coin}",
            "components": [look(FX + f"eat_{coin}", ONE, colour[:3] + (0.9,)), life_time(0.5)],
            "children": [{"name": "Fx", "children": [{"name": "Sound", "components": [
                {"type": "AudioSource", "enabled": False, "clip": "pick_gold"},
                {"type": "SoundCom", "_sound": "Fx/Sound", "_idSound": True}]}]}]})
    write_json(os.path.join(item_dir, "GaSoLine.json"), {
        "name": "GaSoLine", "layer": "SCENEOBJ",
        "components": [{"type": "GaSoLine"}, box((1, 1.2, 1), True, (0, 0.6, 0))],
        "children": [
            {"name": "Intact", "components": [look(item_model("GaSoLine#Intact"), (1, 1.2, 1), (0.8, 0.2, 0.1, 1), (0, 0.6, 0))]},
            {"name": "Damaged", "active": False,
             "components": [look(item_model("GaSoLine#Damaged"), (1, 1.2, 1), (0.6, 0.17, 0.1, 1), (0, 0.6, 0))]},
            {"name": "Burst", "active": False,
             "components": [look(item_model("GaSoLine#Burst"), ONE, (1, 1, 1, 0.9), (0, 0.5, 0))]}]})
    write_json(os.path.join(item_dir, "PowderKeg.json"), {
        "name": "PowderKeg", "layer": "SCENEOBJ",
        "components": [{"type": "PowderKeg"}, box((1, 1, 1), True, (0, 0.5, 0)),
                       look(item_model("PowderKeg"), ONE, (0.55, 0.38, 0.22, 1), (0, 0.5, 0))]})
    for fx in EFFECTS:
        components = [look(FX + fx, ONE, (1, 1, 1, EFFECT_ALPHA.get(fx, 1)), EFFECT_CENTRE.get(fx, (0, 0, 0)))]
        if fx in TURNING_EFFECTS:
            components.append(turning())
        write_json(os.path.join(item_dir, "Effect_2.0", fx + ".json"), {"name": fx, "components": components})
    # The item managers of the fight scene, included there by template nodes.
    write_json(os.path.join(item_dir, "ToolManager.json"), {
        "name": "ToolManager", "components": [{
            "type": "ToolManager", "_boxPrefab": "DynamicLoad/Item_2.0/Box",
            "_goldPrefabs": [f"DynamicLoad/Item_2.0/Gold_{c}" for c in COINS],
            "_showPrefabs": [f"DynamicLoad/Item_2.0/Show_{c}" for c in COINS]}]})
    write_json(os.path.join(item_dir, "SkillSystem.json"),
               {"name": "SkillSystem", "components": [{"type": "SkillSystem"}, {"type": "EffectManager"}]})
    write_json(os.path.join(item_dir, "BomManager.json"), {"name": "BomManager", "components": [{"type": "BomManager"}]})


THEMED = ["bg_main", "btn_round", "btn_long", "panel", "title_bar", "frame", "tab"]


# Colours of the looks, for the material catalogue and the sprite images: each skin's colour
# tag, each role's own colour (a starter "white" skin shows mostly that) and each map's sky.
TAG_COLOURS = {"white": (0.95, 0.95, 0.95), "yellow": (1.0, 0.85, 0.2), "blue": (0.3, 0.55, 1.0),
               "green": (0.35, 0.8, 0.35), "purple": (0.65, 0.4, 0.9), "red": (0.95, 0.3, 0.3)}
ROLE_COLOURS = {"cat": (0.95, 0.65, 0.35), "dog": (0.75, 0.55, 0.35), "rabbit": (0.95, 0.8, 0.85),
                "panda": (0.9, 0.9, 0.9), "fox": (0.95, 0.45, 0.15), "pig": (1.0, 0.7, 0.75),
                "bear": (0.55, 0.38, 0.25), "duck": (1.0, 0.9, 0.3), "frog": (0.45, 0.8, 0.35),
                "monkey": (0.7, 0.5, 0.3), "penguin": (0.3, 0.35, 0.45), "tiger": (1.0, 0.6, 0.1)}
SKY_COLOURS = {1: (0.55, 0.78, 0.95), 2: (0.98, 0.72, 0.5)}


def skin_colour(role, tag):
    """The body colour of a skin: its colour tag over a share of the role's colour."""
    share = 0.6 if tag == "white" else 0.25
    return [round(t + (r - t) * share, 3) for t, r in zip(TAG_COLOURS[tag], ROLE_COLOURS[role])]


def write_catalogues():
    sprites = {}
    for name in THEMED:
        for theme, colour in enumerate([(1, 0.6, 0.2, 1), (0.3, 0.6, 1, 1), (0.4, 0.8, 0.3, 1),
                                        (0.8, 0.4, 0.9, 1)], start=1):
            sprites[f"DynamicLoad/UIPicture_2.0/{name}{theme}"] = {"size": [256, 128], "color": list(colour)}
    for role in skins():
        for skin in role:
            for key in ("head", "head2", "headpic"):
                sprites["DynamicLoad/" + skin[key]] = {"size": [128, 128]}
    for _, script, _, _, _ in ITEMS:
        sprites[f"DynamicLoad/Icon_2.0/icon_{script.lower()}"] = {"size": [160, 160]}
    for n in range(10):
        sprites[f"DynamicLoad/Number_2.0/num_{n}"] = {"size": [64, 96]}
    # The match clock's green, yellow and red digits and separators.
    for tint, colour in (("g", (0.35, 0.9, 0.35, 1)), ("y", (1, 0.85, 0.2, 1)), ("r", (1, 0.25, 0.2, 1))):
        for n in [str(d) for d in range(10)] + ["sep"]:
            sprites[f"DynamicLoad/Number_2.0/time_{tint}_{n}"] = {"size": [64, 96], "color": list(colour)}
    for name in ("ghost", "ghost_head", "marker_arrow", "loading_cover", "coin"):
        sprites[f"DynamicLoad/UIPicture_2.0/{name}"] = {"size": [128, 128]}
    # The HUD's and panels' own pictures (white or gold, so they sit on any theme colour).
    for name, size in (("joystick_base", [128, 128]), ("joystick_knob", [128, 128]), ("crown", [128, 128]),
                       ("bar_fill", [128, 32]), ("slot_empty", [128, 128]), ("btn_out", [128, 128]),
                       ("toggle_on", [128, 128]), ("toggle_off", [128, 128]), ("btn_retry", [128, 128]),
                       ("use_pip", [32, 32])):
        sprites[f"DynamicLoad/UIPicture_2.0/{name}"] = {"size": size}
    write_json(os.path.join(RES, "Sprites.json"), {"sprites": sprites})

    materials = {}
    for (key, _), role in zip(ROLES, skins()):
        for skin in role:
            for suffix in MATERIAL_SUFFIXES:
                alpha = "alpha" in suffix
                materials["DynamicLoad/" + skin["mat"] + suffix] = {
                    "shader": "Toon" + ("Alpha" if alpha else ""),
                    "color": skin_colour(key, skin["color"]) + [0.45 if alpha else 1.0]}
    for name in ("ghost", "ghost_alpha"):
        materials["DynamicLoad/" + name] = {"shader": "ToonAlpha" if "alpha" in name else "Toon",
                                            "color": [0.85, 0.9, 1.0, 0.45 if "alpha" in name else 1.0]}
    for spec in MAPS:
        materials[f"DynamicLoad/Sky_2.0/sky_{spec['sky']}"] = {
            "shader": "Sky", "color": list(SKY_COLOURS.get(spec["sky"], (0.55, 0.78, 0.95))) + [1.0]}
    # The translucent copies of the after-image trail.
    materials["Materials/AfterImage"] = {"color": [0.8, 0.9, 1, 0.45], "shader": "ToonAlpha"}
    materials.update(map_materials())
    write_json(os.path.join(RES, "Materials.json"), {"materials": materials})


def main():
    write_table("ItemConfig.json", item_table())
    write_table("ItemProperty.json", effect_table())
    write_table("ShopConfig.json", shop_table())
    write_table("SkinConfig.json", skin_table())
    write_table("CollectConfig.json", loot_table())
    write_table("ErrorInfo.json", error_table())
    write_json(os.path.join(STREAMING, "Config.json"), config_json())
    write_maps()
    write_people()
    write_items()
    write_catalogues()


if __name__ == "__main__":
    main()
