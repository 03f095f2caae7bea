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
    return {"VersionShow": "1.0.0", "IP": "127.0.0.1", "PORT": 3014,
            "VersionRes1": 1, "VersionRes2": 0, "VersionRes3": 0}


# ---------------------------------------------------------------------------------------
# Maps

TILE = 2.0  # tile edge in world units; the tile's top is the ground surface (height 0)


def r3(v):
    return [round(float(x), 3) for x in v]


def marker(name, pos):
    return {"name": name, "transform": {"position": r3(pos)}}


def tile_node(name, x, z, template="DynamicLoad/Map/Tile"):
    return {"name": name, "layer": "GROUND", "template": template,
            "transform": {"position": r3([x, 0, z])}}


def build_map(spec):
    cols, rows = spec["size"]
    holes = set(spec.get("holes", []))
    breaking = spec.get("breaking", {})
    special = spec.get("special", {})
    children = []
    cx = (cols - 1) * TILE / 2
    cz = (rows - 1) * TILE / 2
    for r in range(rows):
        for c in range(cols):
            if (c, r) in holes:
                continue
            x, z = c * TILE - cx, r * TILE - cz
            name = breaking.get((c, r), f"T_{c}_{r}")
            template = special.get((c, r), "DynamicLoad/Map/Tile")
            children.append(tile_node(name, x, z, template))
    # Start points on a ring, one per seat.
    seats = spec["seats"]
    children.append({"name": "P", "children": [marker(str(i), (x, 0, z))
                                               for i, (x, z) in enumerate(seats)]})
    children.append({"name": "M", "children": [marker(n, (x, 0, z))
                                               for n, (x, z) in spec["waypoints"].items()]})
    children.append({"name": "I", "children": [marker(f"I{i}", (x, 0, z))
                                               for i, (x, z) in enumerate(spec["items"])]})
    children.append({"name": "C", "children": [marker(f"C{i}", p)
                                               for i, p in enumerate(spec["camera"])]})
    groups = []
    for group, coins in spec["gold"].items():
        groups.append({"name": group, "children": [marker(str(kind), (x, 0, z))
                                                   for kind, x, z in coins]})
    children.append({"name": "G", "children": groups})
    children.append({"name": "B", "children": [marker(f"Fish{i + 1}", (x, 0, z))
                                               for i, (x, z) in enumerate(spec["fish"])]})
    for obj in spec.get("obstacles", []):
        children.append({"name": obj["name"], "layer": "FSCENEOBJ",
                         "template": "DynamicLoad/Map/Obstacle",
                         "transform": {"position": r3(obj["pos"])}})
    return {"name": spec["name"], "layer": "GROUND", "children": children}


def ring(n, radius):
    import math
    return [(round(radius * math.cos(2 * math.pi * i / n), 2),
             round(radius * math.sin(2 * math.pi * i / n), 2)) for i in range(n)]


def line_coins(kinds, start, step):
    return [(k, start[0] + i * step[0], start[1] + i * step[1]) for i, k in enumerate(kinds)]


MAPS = [
    {
        "id": 1, "name": "Map1", "sky": 1, "roomTypes": [0, 1],
        "size": (10, 10),
        "holes": [(4, 4), (5, 5)],
        "breaking": {(1, 1): "TG_3", (8, 8): "TG_4", (1, 8): "TG_5", (8, 1): "TG_6"},
        "special": {(3, 6): "DynamicLoad/Map/Tile_Ice", (6, 3): "DynamicLoad/Map/Tile_Glue"},
        "seats": ring(6, 6.0),
        "waypoints": {"1": (-4, -4), "2": (4, -4), "3": (4, 4), "4": (-4, 4)},
        "items": [(-6, -6), (6, -6), (6, 6), (-6, 6), (0, -7), (0, 7), (-7, 0), (7, 0),
                  (-2, 2), (2, -2)],
        "camera": [(0, 14, -18), (12, 10, -8), (8, 8, 8)],
        "gold": {
            "1": line_coins([1, 1, 2, 2, 3], (-6, -2), (1.5, 0)),
            "2": line_coins([1, 2, 3, 2, 1], (-2, -6), (0, 1.5)),
            "3": line_coins([3, 3, 2, 1], (2, 4), (1, -1)),
        },
        "fish": [(-5, 0), (5, 0), (0, -5), (0, 5)],
        "obstacles": [{"name": "Rock1", "pos": (-3, 0, 5)}, {"name": "Rock2", "pos": (3, 0, -5)}],
        "bombs": ["Bom1", "Bom2"],
    },
    {
        "id": 2, "name": "Map2", "sky": 2, "roomTypes": [0, 1],
        "size": (12, 8),
        "holes": [(0, 0), (11, 0), (0, 7), (11, 7), (5, 3), (6, 4)],
        "breaking": {(2, 2): "TG_2", (9, 5): "TG_3", (2, 5): "TG_4", (9, 2): "TG_5"},
        "special": {(4, 1): "DynamicLoad/Map/Tile_Ice", (7, 6): "DynamicLoad/Map/Tile_Ice",
                    (3, 4): "DynamicLoad/Map/Tile_Glue"},
        "seats": [(-8, -4), (-8, 4), (0, -6), (0, 6), (8, -4), (8, 4)],
        "waypoints": {"1": (-6, 0), "2": (-2, 0), "3": (2, 0), "4": (6, 0)},
        "items": [(-9, 0), (9, 0), (-4, -5), (4, -5), (-4, 5), (4, 5), (0, 0), (-6, 3),
                  (6, -3), (0, -3)],
        "camera": [(-16, 12, -12), (0, 12, -14), (14, 9, -6)],
        "gold": {
            "1": line_coins([1, 2, 3, 2, 1], (-7, -2), (1.5, 0)),
            "2": line_coins([1, 1, 2, 3], (3, 2), (1.2, 0.6)),
            "3": line_coins([2, 3, 3, 2], (-1, -6), (0.7, 1.6)),
        },
        "fish": [(-7, 0), (7, 0), (0, -4), (0, 4)],
        "obstacles": [{"name": "Rock1", "pos": (-2, 0, 3)}],
        "bombs": ["Bom1", "Bom3"],
    },
]

# Bomb salvos: child names are the flight styles "1" to "4".
SALVOS = {
    "Bom1": [("1", (-1, 0)), ("1", (0, 0)), ("1", (1, 0))],
    "Bom2": [("2", (-1, 0)), ("3", (1, 0))],
    "Bom3": [("4", (0, 0)), ("1", (-2, 0)), ("1", (2, 0))],
}


def tile_template(name, collider_name=None):
    # The box's top is the ground surface (height 0); ice and glue are known by the name
    # of the collider's object, so those tiles carry it on a child.
    box = {"type": "BoxCollider", "center": [0, -0.25, 0], "size": [TILE, 0.5, TILE]}
    node = {"name": name, "layer": "GROUND", "components": [], "children": []}
    if collider_name:
        node["children"].append({"name": collider_name, "layer": "GROUND",
                                 "components": [box]})
    else:
        node["components"].append(box)
    if not node["children"]:
        del node["children"]
    return node


def write_map_parts():
    write_json(os.path.join(DYN, "Map", "Tile.json"), tile_template("Tile"))
    write_json(os.path.join(DYN, "Map", "Tile_Ice.json"), tile_template("Tile_Ice", "b"))
    write_json(os.path.join(DYN, "Map", "Tile_Glue.json"), tile_template("Tile_Glue", "j"))
    write_json(os.path.join(DYN, "Map", "Obstacle.json"), {
        "name": "Obstacle", "layer": "FSCENEOBJ",
        "components": [{"type": "BoxCollider", "center": [0, 0.75, 0], "size": [1, 1.5, 1]}]})
    write_json(os.path.join(DYN, "Scene_Object", "Bom.json"), {
        "name": "Bom", "layer": "ITEM",
        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.6, 0.6, 0.6]}]})


def write_maps():
    write_map_parts()
    entries = []
    for spec in MAPS:
        write_json(os.path.join(DYN, "Map", spec["name"] + ".json"), build_map(spec))
        map_name = f"Map/{spec['name']}"
        for salvo in spec["bombs"]:
            kids = [{"name": style, "template": "DynamicLoad/Scene_Object/Bom",
                     "transform": {"position": r3([x, 0.5, z])}}
                    for style, (x, z) in SALVOS[salvo]]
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
        })
    write_json(os.path.join(ROOT, "maps.json"), {"maps": entries})


# ---------------------------------------------------------------------------------------
# Characters, items, effects: engine-level parts only. The game's own components (Person,
# StateCom, the item scripts) are added to the base templates by the Parts that define them.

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
    body = {"name": "body", "components": [{"type": "Animator", "controller": "Anim/Person"}]}
    if role in TWO_MESH_ROLES:
        body["children"] = [
            {"name": "Bone"},
            {"name": "Model", "children": [
                {"name": "MeshA", "components": [renderer("Capsule", (0.8, 1.0, 0.8), (0, 0.5, 0), mat + "_A")]},
                {"name": "MeshB", "components": [renderer("Sphere", (0.6, 0.6, 0.6), (0, 1.2, 0), mat + "_B")]}]}]
    else:
        body["children"] = [{"name": "Mesh", "components": [renderer("Capsule", (0.8, 1.3, 0.8), (0, 0.65, 0), mat)]}]
    return body


def write_people():
    people = os.path.join(DYN, "People_2.0")
    write_json(os.path.join(RES, "Anim", "Person.json"), {
        "parameter": "state", "default": "Idle",
        "clips": [{"name": name, "value": k, "length": 0.6 if not loop else 1.0, "loop": loop}
                  for k, (name, loop) in enumerate(PERSON_STATES)]})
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
            {"name": "TX", "children": [{"name": fx} for fx in HIT_EFFECTS]},
            {"name": "ZD", "transform": {"position": [0, 0.6, 0.6]}},
        ]})
    write_json(os.path.join(people, "Base", "PersonUI.json"), {
        "name": "PersonUI", "layer": "UI", "children": [{"name": "body", "children": [{"name": "Mesh"}]}]})
    for r, role in enumerate(skins()):
        key = ROLES[r][0]
        for skin in role:
            write_json(os.path.join(DYN, skin["prefab"] + ".json"),
                       {"name": os.path.basename(skin["prefab"]),
                        "template": "DynamicLoad/People_2.0/Base/Person",
                        "children": [person_body(skin, key)]})
            write_json(os.path.join(DYN, skin["uiprefab"] + ".json"),
                       {"name": os.path.basename(skin["uiprefab"]),
                        "template": "DynamicLoad/People_2.0/Base/PersonUI"})
    # The carried or lying fish has a body of its own so that its trigger reports to the fish,
    # not to the character carrying it.
    write_json(os.path.join(people, "m_r_fish_01.json"), {
        "name": "m_r_fish_01", "layer": "FISH",
        "components": [sphere(0.6), rigidbody(kinematic=True, gravity=False), {"type": "TouchFish"}],
        "children": [{"name": "body", "components": [renderer("Capsule", (0.5, 1.4, 0.5), (0, 0.3, 0), color=(0.3, 0.6, 1, 1), skinned=False)],
                      "children": [{"name": "Bone001", "children": [
                          {"name": "PeoplePoint", "transform": {"position": [0, 0.4, 0]}}]}]}]})
    # The ghost model: the mesh first, its own kinematic body (GhostTouch hears its child's
    # trigger) and the trigger on the grandchild "Touch" with GhostTouchT.
    write_json(os.path.join(people, "m_r_ghost.json"), {
        "name": "m_r_ghost", "layer": "GHOST",
        "components": [{"type": "Animator", "controller": "Anim/Person"},
                       rigidbody(kinematic=True, gravity=False), {"type": "GhostTouch"}],
        "children": [{"name": "Mesh", "components": [renderer("Capsule", (0.9, 1.4, 0.9), (0, 0.8, 0), "DynamicLoad/ghost")]},
                     {"name": "Touch", "layer": "GHOST", "components": [sphere(0.6, center=(0, 0.6, 0)), {"type": "GhostTouchT"}]}]})
    for fx, colour in (("er_r_ghost", (0.7, 0.7, 1, 0.6)), ("numberOne", (1, 0.85, 0.2, 1)), ("er_r_foot", (1, 1, 1, 0.5))):
        write_json(os.path.join(people, "RunEffects_2.0", fx + ".json"),
                   {"name": fx, "components": [renderer("Quad", (0.8, 1, 0.8), color=colour, skinned=False)]})
    write_json(os.path.join(DYN, "peoplefoot.json"),
               {"name": "peoplefoot", "components": [renderer("Quad", (1.2, 1, 1.2), (0, 0.02, 0), color=(0.2, 1, 0.3, 0.7), skinned=False)]})


ITEM_CHILDREN = {
    # child nodes the item scripts look for
    "BuShouJia": [{"name": "Trap", "components": [sphere(0.5)], "children": [{"name": "Effect", "active": False}]}],
    "Shuiqiang": [{"name": "Spray", "layer": "ITEM", "components": [box((1, 1, 3), True, (0, 0.5, 1.5))]}],
    "Tiantianquan": [{"name": "Ring", "layer": "ITEM", "components": [sphere(0.7)]}],
}
HIT_EFFECTS = ["hit_bianbian", "hit_xueqiu", "hit_yuci", "hit_shoutao", "buff_slow", "buff_stop",
               "buff_reverse", "buff_blind", "buff_rebound", "buff_gold", "cast_item", "glue_buff",
               "donut_buff", "beaten"]


def write_items():
    item_dir = os.path.join(DYN, "Item_2.0")
    for _, script, _, _, kind in ITEMS:
        node = {"name": script, "layer": "ITEM"}
        if kind in ("thrown", "placed", "held"):
            node["components"] = [sphere(0.4)]
        if script in ITEM_CHILDREN:
            node["children"] = ITEM_CHILDREN[script]
        write_json(os.path.join(item_dir, script + ".json"), node)
    # Boxes, coins and hazards the fight scene wires in.
    write_json(os.path.join(item_dir, "Box.json"),
               {"name": "Box", "layer": "ITEM", "components": [box((1, 1, 1), True, (0, 0.5, 0))]})
    for coin in ("copper", "silver", "gold"):
        write_json(os.path.join(item_dir, f"Gold_{coin}.json"),
                   {"name": f"Gold_{coin}", "layer": "GOLD", "components": [box((0.6, 0.6, 0.6), True, (0, 0.3, 0))]})
        write_json(os.path.join(item_dir, f"Show_{coin}.json"), {"name": f"Show_{coin}"})
        write_json(os.path.join(item_dir, "Effect_2.0", f"eat_{coin}.json"),
                   {"name": f"eat_{coin}", "children": [{"name": "Fx", "children": [{"name": "Sound"}]}]})
    write_json(os.path.join(item_dir, "GaSoLine.json"), {
        "name": "GaSoLine", "layer": "SCENEOBJ", "components": [box((1, 1.2, 1), True, (0, 0.6, 0))],
        "children": [{"name": "Intact"}, {"name": "Damaged", "active": False}, {"name": "Burst", "active": False}]})
    write_json(os.path.join(item_dir, "PowderKeg.json"),
               {"name": "PowderKeg", "layer": "SCENEOBJ", "components": [box((1, 1, 1), True, (0, 0.5, 0))]})
    for fx in HIT_EFFECTS:
        write_json(os.path.join(item_dir, "Effect_2.0", fx + ".json"), {"name": fx})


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
    for name in ("ghost", "ghost_head", "marker_arrow", "loading_cover", "coin"):
        sprites[f"DynamicLoad/UIPicture_2.0/{name}"] = {"size": [128, 128]}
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
