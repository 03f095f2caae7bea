#!/usr/bin/env python3
"""Writes the low-poly models of Resources/ as glTF 2.0 binaries (.glb): one skinned model per
animal role (named like the role's templates without the skin number, People_2.0/r_cat.glb),
the ghost and the fish beside their templates, the local player's ground ring, and the rigid
models of the items, coins, item box, hazards, bomb and effects beside the templates that draw
them (Item_2.0/Xueqiu.glb, Item_2.0/Effect_2.0/buff_slow.glb).

Every model is assembled from a few deformed spheres, each bound whole to one joint of a small
skeleton, so the animation clips only turn and move joints. A vertex carries a colour and the
attribute _TINT: how much of the skin material's colour multiplies it (the body parts take
the skin's colour, eyes, noses and markings keep their own). Characters carry the clips the
animator's states name (Idle, Run, Skill, SkillRun, Blown, Fly, Drop, Out) and Win for the end
screen; the ghost floats. The glTF axes are kept: +y up, the face towards +z.

Python 3 standard library only; the output is the same bytes on every run. Run it after a
change here and commit what it writes; `make_models.py --check` only compares.
"""
import json
import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DYN = os.path.join(ROOT, "Resources", "DynamicLoad")

BLACK = (0.08, 0.08, 0.1)
WHITE = (0.97, 0.96, 0.93)
PINK = (0.96, 0.6, 0.66)
ORANGE = (1.0, 0.55, 0.12)
SKIN = (1.0, 1.0, 1.0)  # a tinted part: the skin's colour itself

# Joints of every character: name, parent index.
JOINTS = [("root", -1), ("hips", 0), ("head", 1), ("earL", 2), ("earR", 2), ("armL", 1), ("armR", 1),
          ("legL", 0), ("legR", 0), ("tail", 1)]
J = {name: i for i, (name, _) in enumerate(JOINTS)}


# ---------------------------------------------------------------------------------------
# Small vector helpers

def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(a, k):
    return tuple(x * k for x in a)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def unit(a):
    n = math.sqrt(dot(a, a))
    return scale(a, 1 / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def rotate(p, deg):
    """Turns p by the Euler angles deg (x, then y, then z)."""
    x, y, z = p
    ax, ay, az = (math.radians(d) for d in deg)
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
    return (x, y, z)


def quat(deg):
    """The quaternion (x, y, z, w) of the same turn as rotate(p, deg)."""
    def axis(i, a):
        q = [0.0, 0.0, 0.0, math.cos(math.radians(a) / 2)]
        q[i] = math.sin(math.radians(a) / 2)
        return q

    def mul(a, b):
        ax, ay, az, aw = a
        bx, by, bz, bw = b
        return [aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz]
    q = mul(axis(2, deg[2]), mul(axis(1, deg[1]), axis(0, deg[0])))
    return [round(c, 6) for c in q]


# ---------------------------------------------------------------------------------------
# Geometry: parts are deformed spheres

class Builder:
    def __init__(self):
        self.pos, self.nrm, self.col, self.tint, self.joint, self.idx = [], [], [], [], [], []

    def lift(self, dy):
        self.pos = [(x, y + dy, z) for x, y, z in self.pos]

    def turn(self, rot):
        """Turns everything made so far by the Euler angles `rot` about the origin."""
        self.pos = [rotate(p, rot) for p in self.pos]
        self.nrm = [rotate(n, rot) for n in self.nrm]

    def blob(self, center, radii, joint, colour=SKIN, tint=None, rot=(0, 0, 0), taper=0.0, segs=7, rings=5,
             mirror=False):
        """An ellipsoid of `radii` around `center`, turned by `rot`; `taper` narrows it towards
        its top (+y) down to a point at 1. `mirror` also adds its copy at -x on the joint named
        with R instead of L."""
        if tint is None:
            tint = 1.0 if colour == SKIN or max(colour) - min(colour) < 0.02 and colour[0] > 0.9 else 0.0
        self._blob(center, radii, joint, colour, tint, rot, taper, segs, rings)
        if mirror:
            other = joint.replace("L", "R") if joint.endswith("L") else joint
            self._blob((-center[0], center[1], center[2]), radii, other, colour, tint, (rot[0], -rot[1], -rot[2]),
                       taper, segs, rings)

    def box(self, center, size, colour, tint=0.0, rot=(0, 0, 0)):
        """A box of `size` around `center` with flat faces, bound to joint 0."""
        for axis in range(3):
            for sign in (-1, 1):
                n = [0.0, 0.0, 0.0]
                n[axis] = float(sign)
                u, v = [a for a in range(3) if a != axis]
                corners = []
                for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [0.0, 0.0, 0.0]
                    p[axis], p[u], p[v] = sign * size[axis] / 2, du * size[u] / 2, dv * size[v] / 2
                    corners.append(add(center, rotate(tuple(p), rot)))
                self._face(corners, rotate(tuple(n), rot), colour, tint)

    def _face(self, corners, normal, colour, tint):
        """A flat triangle or quad."""
        base = len(self.pos)
        for p in corners:
            self.pos.append(p)
            self.nrm.append(unit(normal))
            self.col.append(colour)
            self.tint.append(tint)
            self.joint.append(0)
        for t in ((0, 1, 2), (0, 2, 3))[:len(corners) - 2]:
            a, b, c = (corners[i] for i in t)
            if dot(cross(sub(b, a), sub(c, a)), normal) < 0:
                t = (t[0], t[2], t[1])
            self.idx.append(tuple(base + i for i in t))

    def cylinder(self, center, radius, height, colour, tint=0.0, segs=12, rot=(0, 0, 0)):
        """An upright cylinder of flat caps and smooth sides around `center`, bound to joint 0."""
        ring = [(radius * math.cos(2 * math.pi * k / segs), radius * math.sin(2 * math.pi * k / segs)) for k in range(segs)]
        for sign in (-1, 1):
            self._fan([add(center, rotate((x, sign * height / 2, z), rot)) for x, z in ring],
                      rotate((0.0, float(sign), 0.0), rot), colour, tint)
        for k in range(segs):
            (x0, z0), (x1, z1) = ring[k], ring[(k + 1) % segs]
            quad = [(x0, -height / 2, z0), (x1, -height / 2, z1), (x1, height / 2, z1), (x0, height / 2, z0)]
            mid = ((x0 + x1) / 2, 0.0, (z0 + z1) / 2)
            self._face([add(center, rotate(q, rot)) for q in quad], rotate(mid, rot), colour, tint)

    def _fan(self, points, normal, colour, tint):
        centre = scale(tuple(map(sum, zip(*points))), 1 / len(points))
        for k in range(len(points)):
            self._face([centre, points[k], points[(k + 1) % len(points)]], normal, colour, tint)

    def surface(self, points, normals, tris, colour, tint=0.0):
        """Smooth triangles over `points`, each wound anticlockwise about its vertices' `normals`,
        bound to joint 0."""
        base = len(self.pos)
        for p, n in zip(points, normals):
            self.pos.append(p)
            self.nrm.append(unit(n))
            self.col.append(colour)
            self.tint.append(tint)
            self.joint.append(0)
        for t in tris:
            a, b, c = (points[i] for i in t)
            if dot(cross(sub(b, a), sub(c, a)), add(add(normals[t[0]], normals[t[1]]), normals[t[2]])) < 0:
                t = (t[0], t[2], t[1])
            self.idx.append(tuple(base + i for i in t))

    def torus(self, center, radius, thick, colour, tint=0.0, rot=(0, 0, 0), segs=16, sides=6, arc=360.0):
        """A ring of `radius` around the y axis with a round tube `thick` across its middle, turned
        by `rot`; `arc` degrees of it from +x towards +z (open ends)."""
        around = segs if arc >= 360 else segs + 1
        points, normals = [], []
        for i in range(around):
            a = math.radians(arc) * i / segs
            out = (math.cos(a), 0.0, math.sin(a))
            for j in range(sides):
                b = 2 * math.pi * j / sides
                n = add(scale(out, math.cos(b)), (0.0, math.sin(b), 0.0))
                points.append(add(center, rotate(add(scale(out, radius), scale(n, thick)), rot)))
                normals.append(rotate(n, rot))
        tris = []
        for i in range(segs):
            i2 = (i + 1) % around
            for j in range(sides):
                j2 = (j + 1) % sides
                tris += [(i * sides + j, i2 * sides + j, i2 * sides + j2), (i * sides + j, i2 * sides + j2, i * sides + j2)]
        self.surface(points, normals, tris, colour, tint)

    def annulus(self, center, outer, inner, height, colour, tint=0.0, rot=(0, 0, 0), segs=14):
        """An upright disc of radius `outer` with a round hole of `inner`, flat faced."""
        def at(r, k, y):
            a = 2 * math.pi * k / segs
            return add(center, rotate((r * math.cos(a), y, r * math.sin(a)), rot))
        h = height / 2
        for k in range(segs):
            for sign in (-1, 1):
                self._face([at(inner, k, sign * h), at(outer, k, sign * h), at(outer, k + 1, sign * h),
                            at(inner, k + 1, sign * h)], rotate((0.0, float(sign), 0.0), rot), colour, tint)
            for r, sign in ((outer, 1), (inner, -1)):
                a = 2 * math.pi * (k + 0.5) / segs
                self._face([at(r, k, -h), at(r, k + 1, -h), at(r, k + 1, h), at(r, k, h)],
                           rotate((sign * math.cos(a), 0.0, sign * math.sin(a)), rot), colour, tint)

    def prism(self, outline, depth, colour, center=(0, 0, 0), rot=(0, 0, 0), tint=0.0, rim=None):
        """A flat shape: `outline` ((x, y) points, all seen from their average) made `depth` thick
        along z, its rim in the colour `rim` (else `colour`)."""
        def at(x, y, z):
            return add(center, rotate((x, y, z), rot))
        area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]))
        for sign in (-1, 1):
            self.cap([at(x, y, sign * depth / 2) for x, y in outline], rotate((0.0, 0.0, float(sign)), rot), colour, tint)
        for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]):
            n = (y1 - y0, x0 - x1, 0.0) if area > 0 else (y0 - y1, x1 - x0, 0.0)
            self._face([at(x0, y0, -depth / 2), at(x1, y1, -depth / 2), at(x1, y1, depth / 2), at(x0, y0, depth / 2)],
                       rotate(n, rot), rim or colour, tint)

    def cap(self, ring, normal, colour, tint=0.0):
        """A flat face over `ring` (all seen from its average), its corners shared."""
        middle = scale(tuple(map(sum, zip(*ring))), 1 / len(ring))
        n = len(ring)
        self.surface([middle] + ring, [normal] * (n + 1), [(0, 1 + k, 1 + (k + 1) % n) for k in range(n)], colour, tint)

    def disc(self, center, radius, height, colour, tint=0.0, segs=12, rot=(0, 0, 0)):
        """An upright cylinder like `cylinder`, its corners shared: smaller files."""
        ring = [(math.cos(2 * math.pi * k / segs), math.sin(2 * math.pi * k / segs)) for k in range(segs)]
        for sign in (-1, 1):
            self.cap([add(center, rotate((radius * x, sign * height / 2, radius * z), rot)) for x, z in ring],
                     rotate((0.0, float(sign), 0.0), rot), colour, tint)
        points = [add(center, rotate((radius * x, sign * height / 2, radius * z), rot)) for x, z in ring for sign in (-1, 1)]
        normals = [rotate((x, 0.0, z), rot) for x, z in ring for _ in (-1, 1)]
        tris = []
        for k in range(segs):
            a, b = 2 * k, 2 * ((k + 1) % segs)
            tris += [(a, b, b + 1), (a, b + 1, a + 1)]
        self.surface(points, normals, tris, colour, tint)

    def cone(self, base, direction, length, radius, colour, tint=0.0, segs=6):
        """A spike from `base` along `direction`, `length` long."""
        d = unit(direction)
        rot = (math.degrees(math.acos(max(-1.0, min(1.0, d[1])))), math.degrees(math.atan2(d[0], d[2])), 0)
        self.blob(add(base, scale(d, length / 2)), (radius, length / 2, radius), 0, colour, tint=tint, rot=rot,
                  taper=1.0, segs=segs, rings=3)

    def _blob(self, center, radii, joint, colour, tint, rot, taper, segs, rings):
        base = len(self.pos)
        local = []
        for r in range(rings + 1):
            v = math.pi * r / rings
            y = math.cos(v)
            shrink = 1 - taper * (y + 1) / 2
            for s in range(segs if 0 < r < rings else 1):
                u = 2 * math.pi * s / segs
                local.append((math.sin(v) * math.cos(u) * radii[0] * shrink, y * radii[1],
                              math.sin(v) * math.sin(u) * radii[2] * shrink))
        points = [add(center, rotate(p, rot)) for p in local]
        tris = []
        for s in range(segs):  # top cap, bands, bottom cap
            tris.append((0, 1 + s, 1 + (s + 1) % segs))
        for r in range(rings - 2):
            a, b = 1 + r * segs, 1 + (r + 1) * segs
            for s in range(segs):
                n = (s + 1) % segs
                tris += [(a + s, b + s, b + n), (a + s, b + n, a + n)]
        last, ring = len(points) - 1, 1 + (rings - 2) * segs
        for s in range(segs):
            tris.append((last, ring + (s + 1) % segs, ring + s))
        # Smooth normals from the faces; each face wound anticlockwise seen from outside.
        normals = [(0.0, 0.0, 0.0)] * len(points)
        out = []
        for t in tris:
            p0, p1, p2 = (points[i] for i in t)
            n = cross(sub(p1, p0), sub(p2, p0))
            centroid = scale(add(add(p0, p1), p2), 1 / 3)
            if dot(n, sub(centroid, center)) < 0:
                t, n = (t[0], t[2], t[1]), scale(n, -1)
            out.append(t)
            for i in t:
                normals[i] = add(normals[i], n)
        for p, n in zip(points, normals):
            self.pos.append(p)
            self.nrm.append(unit(n))
            self.col.append(colour)
            self.tint.append(tint)
            self.joint.append(J[joint] if isinstance(joint, str) else joint)
        self.idx += [tuple(base + i for i in t) for t in out]


# ---------------------------------------------------------------------------------------
# The animals

class Shape:
    """Proportions shared by the parts and the joints of one animal."""

    def __init__(self, body=(0.3, 0.3, 0.27), body_y=0.42, head=(0.34, 0.3, 0.3), head_y=0.98, leg=0.13,
                 arm_x=0.3, tall=1.0):
        self.body, self.body_y, self.head, self.head_y = body, body_y, head, head_y
        self.leg, self.arm_x, self.tall = leg, arm_x, tall

    def joints(self):
        b, h = self.body_y, self.head_y
        return {"root": (0, 0, 0), "hips": (0, b, 0), "head": (0, b + self.body[1] * 0.8, 0),
                "earL": (self.head[0] * 0.55, h + self.head[1] * 0.75, 0),
                "earR": (-self.head[0] * 0.55, h + self.head[1] * 0.75, 0),
                "armL": (self.arm_x, b + self.body[1] * 0.45, 0), "armR": (-self.arm_x, b + self.body[1] * 0.45, 0),
                "legL": (self.leg, b - self.body[1] * 0.55, 0), "legR": (-self.leg, b - self.body[1] * 0.55, 0),
                "tail": (0, b - self.body[1] * 0.3, -self.body[2] * 0.9)}


def base_body(m, s, arms=SKIN, legs=SKIN, belly=WHITE, eyes=0.055, eye_y=0.03):
    """Body, head, arms, feet, eyes and (unless None) a belly patch."""
    m.blob((0, s.body_y, 0), s.body, "hips")
    if belly:
        m.blob((0, s.body_y - 0.02, s.body[2] * 0.55), (s.body[0] * 0.7, s.body[1] * 0.75, s.body[2] * 0.5), "hips", belly)
    m.blob((0, s.head_y, 0.02), s.head, "head")
    m.blob((s.arm_x + 0.02, s.body_y + 0.02, 0.04), (0.08, 0.17, 0.08), "armL", arms, rot=(0, 0, 18), mirror=True)
    leg_y = s.body_y - s.body[1] * 0.75
    m.blob((s.leg, leg_y * 0.5 + 0.02, 0.04), (0.1, max(0.08, leg_y * 0.55), 0.13), "legL", legs, mirror=True)
    ex, ez = s.head[0] * 0.42, s.head[2] * 0.92
    m.blob((ex, s.head_y + eye_y, ez), (eyes, eyes * 1.25, eyes * 0.6), "head", BLACK, segs=6, rings=4, mirror=True)
    m.blob((ex * 0.85, s.head_y + eye_y + eyes * 0.5, ez + eyes * 0.45), (eyes * 0.35, eyes * 0.35, eyes * 0.2), "head",
           WHITE, segs=4, rings=3, mirror=True)


def muzzle(m, s, colour=WHITE, nose=BLACK, size=(0.13, 0.09, 0.08), y=-0.08, forward=0.95):
    z = s.head[2] * forward
    m.blob((0, s.head_y + y, z), size, "head", colour)
    m.blob((0, s.head_y + y + size[1] * 0.5, z + size[2] * 0.9), (0.04, 0.03, 0.03), "head", nose, segs=6, rings=4)


def round_ears(m, s, colour=SKIN, r=0.1, spread=1.0, inner=None):
    x, y = s.head[0] * 0.62 * spread, s.head_y + s.head[1] * 0.78
    m.blob((x, y, -0.02), (r, r, r * 0.55), "earL", colour, mirror=True)
    if inner:
        m.blob((x, y - r * 0.1, r * 0.35), (r * 0.6, r * 0.6, r * 0.2), "earL", inner, mirror=True)


def pointed_ears(m, s, colour=SKIN, h=0.2, w=0.11, lean=14, inner=PINK):
    x, y = s.head[0] * 0.55, s.head_y + s.head[1] * 0.72
    m.blob((x, y + h * 0.45, 0), (w, h, w * 0.5), "earL", colour, rot=(0, 0, -lean), taper=0.95, mirror=True)
    m.blob((x, y + h * 0.4, w * 0.3), (w * 0.55, h * 0.7, w * 0.2), "earL", inner, rot=(0, 0, -lean), taper=0.95,
           mirror=True)


def make_cat(m, s):
    base_body(m, s)
    pointed_ears(m, s)
    muzzle(m, s, nose=PINK, size=(0.12, 0.07, 0.07))
    for side in (-1, 1):  # whiskers
        for k in (-1, 1):
            m.blob((side * 0.2, s.head_y - 0.07 + k * 0.025, s.head[2] * 0.9), (0.1, 0.008, 0.008), "head", BLACK,
                   rot=(0, 0, side * k * 8), segs=4, rings=3)
    # A long thin tail curving up behind.
    for k in range(4):
        m.blob((0.02 * k, s.body_y - 0.05 + 0.11 * k, -0.3 - 0.05 * k + 0.04 * max(0, k - 2)), (0.05, 0.09, 0.05),
               "tail", rot=(-30 + 22 * k, 0, 0), segs=6, rings=4)


def make_dog(m, s):
    base_body(m, s)
    # Floppy ears hanging at the sides of the head, darker.
    for side in (1,):
        m.blob((side * s.head[0] * 0.95, s.head_y - 0.05, -0.02), (0.07, 0.2, 0.13), "earL", (0.55, 0.4, 0.3),
               rot=(0, 0, side * 12), mirror=True)
    m.blob((0, s.head_y - 0.09, s.head[2] * 0.9), (0.15, 0.11, 0.14), "head", WHITE)
    m.blob((0, s.head_y - 0.03, s.head[2] * 0.9 + 0.13), (0.06, 0.045, 0.04), "head", BLACK, segs=6, rings=4)
    m.blob((-0.13, s.head_y + 0.06, s.head[2] * 0.8), (0.1, 0.1, 0.05), "head", (0.55, 0.4, 0.3))  # eye patch
    m.blob((0, s.body_y + 0.02, -0.28), (0.06, 0.14, 0.06), "tail", rot=(-35, 0, 0), segs=6, rings=4)
    m.blob((0, s.body_y + s.body[1] * 0.7, 0.12), (0.2, 0.04, 0.2), "hips", (0.85, 0.2, 0.2), segs=8, rings=4)  # collar


def make_rabbit(m, s):
    base_body(m, s)
    x, y = 0.1, s.head_y + s.head[1] * 0.8
    m.blob((x, y + 0.25, -0.02), (0.075, 0.3, 0.05), "earL", rot=(0, 0, -6), mirror=True)
    m.blob((x, y + 0.25, 0.03), (0.04, 0.22, 0.02), "earL", PINK, rot=(0, 0, -6), mirror=True)
    m.blob((0, s.head_y - 0.08, s.head[2] * 0.92), (0.08, 0.06, 0.05), "head", WHITE)
    m.blob((0, s.head_y - 0.05, s.head[2] * 0.92 + 0.05), (0.035, 0.025, 0.02), "head", PINK, segs=6, rings=4)
    m.blob((0, s.head_y - 0.15, s.head[2] * 0.9), (0.035, 0.04, 0.015), "head", WHITE, segs=4, rings=3)  # teeth
    m.blob((0, s.body_y - 0.08, -0.26), (0.1, 0.1, 0.1), "tail", WHITE)  # puff


def make_panda(m, s):
    base_body(m, s, arms=BLACK, legs=BLACK, belly=None, eyes=0.045)
    round_ears(m, s, BLACK, r=0.11, spread=1.15)
    for side in (-1, 1):  # eye patches around the eyes
        m.blob((side * s.head[0] * 0.42, s.head_y + 0.02, s.head[2] * 0.8), (0.09, 0.11, 0.06), "head", BLACK,
               rot=(0, 0, side * -25))
    muzzle(m, s, WHITE, BLACK, size=(0.12, 0.08, 0.07))
    m.blob((0, s.body_y + s.body[1] * 0.55, 0), (s.body[0] * 1.02, 0.08, s.body[2] * 1.02), "hips", BLACK)  # shoulders
    m.blob((0, s.body_y - 0.1, -0.3), (0.07, 0.07, 0.06), "tail", BLACK)


def make_fox(m, s):
    base_body(m, s)
    pointed_ears(m, s, h=0.27, w=0.14, lean=20, inner=BLACK)
    m.blob((0, s.head_y - 0.06, s.head[2] * 0.75), (0.16, 0.12, 0.22), "head", WHITE, rot=(90, 0, 0), taper=0.7)  # snout
    m.blob((0, s.head_y - 0.05, s.head[2] * 0.75 + 0.23), (0.035, 0.03, 0.03), "head", BLACK, segs=6, rings=4)
    # A big bushy tail with a white tip, swept up and to the side.
    m.blob((0.12, s.body_y + 0.08, -0.38), (0.14, 0.28, 0.14), "tail", rot=(-40, 0, -25))
    m.blob((0.25, s.body_y + 0.3, -0.5), (0.09, 0.11, 0.09), "tail", WHITE)


def make_pig(m, s):
    base_body(m, s, belly=None, eyes=0.045)
    x, y = s.head[0] * 0.55, s.head_y + s.head[1] * 0.72
    m.blob((x, y + 0.06, 0.06), (0.1, 0.12, 0.04), "earL", rot=(35, 0, -25), taper=0.8, mirror=True)
    m.blob((0, s.head_y - 0.07, s.head[2] * 0.95), (0.12, 0.09, 0.07), "head", PINK, rot=(90, 0, 0))  # snout disc
    for side in (-1, 1):
        m.blob((side * 0.045, s.head_y - 0.07, s.head[2] * 0.95 + 0.07), (0.022, 0.03, 0.01), "head", (0.5, 0.2, 0.25),
               segs=4, rings=3)
    for k in range(3):  # a curly tail
        a = k * 2.1
        m.blob((0.06 * math.cos(a), s.body_y + 0.05 * math.sin(a), -0.34 - 0.03 * k), (0.04, 0.04, 0.04), "tail", PINK,
               segs=6, rings=4)


def make_bear(m, s):
    base_body(m, s, belly=(0.85, 0.7, 0.5))
    round_ears(m, s, r=0.1, spread=0.95, inner=(0.85, 0.7, 0.5))
    muzzle(m, s, (0.85, 0.7, 0.5), BLACK, size=(0.15, 0.1, 0.1))
    m.blob((0, s.body_y - 0.1, -0.32), (0.07, 0.07, 0.06), "tail")


def make_duck(m, s):
    # Wings instead of arms, wide orange feet, a flat beak and a tuft.
    m.blob((0, s.body_y, -0.02), s.body, "hips")
    m.blob((0, s.head_y, 0.03), s.head, "head")
    m.blob((s.arm_x, s.body_y + 0.02, -0.02), (0.05, 0.16, 0.16), "armL", rot=(20, 0, 12), mirror=True)
    m.blob((s.leg, 0.04, 0.08), (0.09, 0.04, 0.14), "legL", ORANGE, mirror=True)
    m.blob((s.leg, 0.12, 0.0), (0.035, 0.08, 0.035), "legL", ORANGE, segs=5, rings=3, mirror=True)
    m.blob((0, s.head_y - 0.06, s.head[2] + 0.07), (0.14, 0.045, 0.13), "head", ORANGE)  # beak
    for side in (-1, 1):
        m.blob((side * 0.12, s.head_y + 0.05, s.head[2] * 0.88), (0.04, 0.05, 0.03), "head", BLACK, segs=6, rings=4)
    for k in (-1, 0, 1):
        m.blob((0.05 * k, s.head_y + s.head[1] + 0.05, 0.0), (0.025, 0.08, 0.025), "earL" if k > 0 else "earR",
               rot=(0, 0, -20 * k), taper=0.8, segs=5, rings=3)
    m.blob((0, s.body_y + 0.15, -0.34), (0.12, 0.06, 0.1), "tail", rot=(-40, 0, 0), taper=0.7)


def make_frog(m, s):
    m.blob((0, s.body_y, 0), s.body, "hips")
    m.blob((0, s.body_y - 0.03, 0.14), (0.24, 0.18, 0.16), "hips", (0.9, 0.95, 0.7))
    m.blob((0, s.head_y, 0.03), s.head, "head")
    for side in (-1, 1):  # bulging eyes on top and a wide mouth
        m.blob((side * 0.2, s.head_y + 0.17, 0.05), (0.1, 0.1, 0.1), "head")
        m.blob((side * 0.2, s.head_y + 0.19, 0.13), (0.05, 0.06, 0.03), "head", BLACK, segs=6, rings=4)
    m.blob((0, s.head_y - 0.07, 0.29), (0.24, 0.012, 0.02), "head", (0.3, 0.1, 0.1), segs=6, rings=3)
    m.blob((s.arm_x, s.body_y - 0.08, 0.08), (0.07, 0.16, 0.07), "armL", rot=(0, 0, 25), mirror=True)
    # Wide bent hind legs and flat feet.
    m.blob((0.3, 0.16, -0.05), (0.13, 0.1, 0.19), "legL", rot=(0, 20, 0), mirror=True)
    m.blob((0.33, 0.03, 0.12), (0.11, 0.03, 0.12), "legL", mirror=True)
    for k, (x, y) in enumerate(((0.12, 0.5), (-0.15, 0.42), (0.02, 0.3))):  # spots
        m.blob((x, y, -0.27 + 0.02 * k), (0.07, 0.07, 0.03), "hips", (0.2, 0.45, 0.15), segs=6, rings=4)


def make_monkey(m, s):
    base_body(m, s, belly=(0.93, 0.8, 0.65))
    # Big round ears at the sides, a pale face mask, long arms and a long curled tail.
    m.blob((s.head[0] + 0.05, s.head_y, -0.02), (0.05, 0.12, 0.12), "earL", mirror=True)
    m.blob((s.head[0] + 0.075, s.head_y, 0.0), (0.02, 0.08, 0.08), "earL", (0.93, 0.8, 0.65), mirror=True)
    m.blob((0, s.head_y - 0.02, s.head[2] * 0.7), (0.22, 0.2, 0.12), "head", (0.93, 0.8, 0.65))
    m.blob((0, s.head_y - 0.1, s.head[2] * 0.85), (0.03, 0.02, 0.03), "head", BLACK, segs=6, rings=4)
    m.blob((s.arm_x + 0.03, s.body_y - 0.08, 0.04), (0.07, 0.25, 0.07), "armL", rot=(0, 0, 10), mirror=True)
    for k in range(5):
        a = k * 0.7
        m.blob((0.18 * math.sin(a) - 0.02, s.body_y - 0.05 + 0.14 * k, -0.3 - 0.12 * math.sin(a * 0.8)),
               (0.045, 0.09, 0.045), "tail", rot=(-30 + 25 * k, 0, 25), segs=6, rings=4)


def make_penguin(m, s, head=True, body=True):
    if body:  # a tall egg with a white front, flippers and orange feet
        m.blob((0, s.body_y, 0), s.body, "hips")
        m.blob((0, s.body_y - 0.04, 0.12), (0.23, 0.36, 0.18), "hips", WHITE)
        m.blob((s.arm_x, s.body_y + 0.04, 0), (0.045, 0.22, 0.1), "armL", rot=(0, 0, 22), mirror=True)
        m.blob((s.leg, 0.03, 0.1), (0.08, 0.03, 0.12), "legL", ORANGE, mirror=True)
    if head:
        m.blob((0, s.head_y, 0), s.head, "head")
        m.blob((0, s.head_y - 0.03, s.head[2] * 0.6), (0.17, 0.15, 0.12), "head", WHITE)
        m.blob((0, s.head_y - 0.04, s.head[2] + 0.04), (0.05, 0.11, 0.05), "head", ORANGE, rot=(80, 0, 0), taper=0.9)
        for side in (-1, 1):
            m.blob((side * 0.09, s.head_y + 0.04, s.head[2] * 0.9), (0.035, 0.045, 0.02), "head", BLACK, segs=6,
                   rings=4)


def make_tiger(m, s, head=True, body=True):
    stripe = (0.12, 0.08, 0.06)
    if body:
        m.blob((0, s.body_y, 0), s.body, "hips")
        m.blob((0, s.body_y - 0.02, s.body[2] * 0.55), (0.19, 0.22, 0.14), "hips", WHITE)
        for k in range(3):
            y = s.body_y - 0.12 + 0.12 * k
            m.blob((0, y, -0.02), (s.body[0] * 1.03, 0.025, s.body[2] * 1.0), "hips", stripe, segs=8, rings=4)
        m.blob((s.arm_x + 0.02, s.body_y + 0.02, 0.04), (0.08, 0.17, 0.08), "armL", rot=(0, 0, 18), mirror=True)
        m.blob((s.leg, 0.12, 0.04), (0.1, 0.12, 0.13), "legL", mirror=True)
        for k in range(5):  # a long striped tail raised to the side
            p = (0.08 + 0.07 * k, s.body_y - 0.05 + 0.1 * k, -0.3)
            m.blob(p, (0.05, 0.07, 0.05), "tail", stripe if k % 2 else SKIN, rot=(0, 0, -40), segs=6, rings=4)
    if head:
        m.blob((0, s.head_y, 0.02), s.head, "head")
        round_ears(m, s, r=0.09, spread=1.05, inner=stripe)
        muzzle(m, s, WHITE, PINK, size=(0.14, 0.08, 0.08))
        for side in (-1, 1):
            m.blob((side * 0.14, s.head_y + 0.07, s.head[2] * 0.85), (0.05, 0.05, 0.03), "head", BLACK, segs=6,
                   rings=4)
            for k in range(2):  # cheek stripes
                m.blob((side * 0.3, s.head_y - 0.02 + 0.07 * k, 0.08), (0.05, 0.015, 0.1), "head", stripe, segs=6, rings=3)
        m.blob((0, s.head_y + 0.24, 0.14), (0.02, 0.06, 0.1), "head", stripe, segs=6, rings=3)  # forehead


SHAPES = {"bear": Shape(body=(0.35, 0.38, 0.32), body_y=0.48, head=(0.35, 0.31, 0.32), head_y=1.12, arm_x=0.36, leg=0.16),
            "panda": Shape(body=(0.36, 0.33, 0.32), body_y=0.42, head=(0.37, 0.31, 0.31), head_y=1.0, arm_x=0.36, leg=0.16),
            "pig": Shape(body=(0.38, 0.32, 0.33), body_y=0.4, head=(0.35, 0.3, 0.3), head_y=0.95, arm_x=0.38, leg=0.17),
            "rabbit": Shape(body=(0.27, 0.28, 0.25), head=(0.3, 0.28, 0.28), head_y=0.92),
            "duck": Shape(body=(0.3, 0.27, 0.32), body_y=0.38, head=(0.27, 0.26, 0.26), head_y=0.9, arm_x=0.31, leg=0.12),
            "frog": Shape(body=(0.32, 0.25, 0.28), body_y=0.34, head=(0.4, 0.2, 0.3), head_y=0.72, arm_x=0.3, leg=0.2),
            "penguin": Shape(body=(0.3, 0.42, 0.28), body_y=0.5, head=(0.26, 0.24, 0.25), head_y=1.05, arm_x=0.3, leg=0.11),
            "fox": Shape(body=(0.26, 0.29, 0.25), head=(0.32, 0.27, 0.29)),
            "monkey": Shape(body=(0.27, 0.3, 0.25), head=(0.31, 0.29, 0.28), head_y=0.98, arm_x=0.29),
            "dog": Shape(head=(0.34, 0.3, 0.31)),
          "tiger": Shape(body=(0.28, 0.31, 0.26), head=(0.34, 0.29, 0.3)), "cat": Shape()}


ANIMALS = {"cat": make_cat, "dog": make_dog, "rabbit": make_rabbit, "panda": make_panda, "fox": make_fox,
           "pig": make_pig, "bear": make_bear, "duck": make_duck, "frog": make_frog, "monkey": make_monkey,
           "penguin": make_penguin, "tiger": make_tiger}
# Height of a character's body middle above its feet: the origin of its file.
BODY_MIDDLE = 0.65
# Roles whose skins draw the body and the head as two meshes (two materials).
TWO_MESH = {"penguin", "tiger"}


# ---------------------------------------------------------------------------------------
# Animation clips: per clip a length and, per joint, rotation keys (Euler degrees) and
# translation offsets from the rest place, each a list of (time, value).

def cycle(length, n, f):
    """n + 1 keys over one loop of `length` seconds: f(phase in 0..1)."""
    return [(length * i / n, f(i / n)) for i in range(n + 1)]


def sin(p, k=1.0):
    return math.sin(2 * math.pi * p * k)


def run_legs(length):
    return {"legL": {"r": cycle(length, 8, lambda p: (45 * sin(p), 0, 0))},
            "legR": {"r": cycle(length, 8, lambda p: (-45 * sin(p), 0, 0))},
            "hips": {"r": cycle(length, 8, lambda p: (12, 6 * sin(p), 0)),
                     "t": cycle(length, 8, lambda p: (0, 0.05 * abs(sin(p)), 0))}}


def throw(length, arm="armR"):
    return {arm: {"r": [(0, (0, 0, 0)), (length * 0.3, (-160, 0, 0)), (length * 0.55, (40, 0, 0)), (length, (0, 0, 0))]},
            "head": {"r": [(0, (0, 0, 0)), (length * 0.4, (-10, 0, 0)), (length, (0, 0, 0))]}}


def character_clips():
    run = 0.5
    clips = {
        "Idle": (1.0, {"hips": {"t": cycle(1.0, 4, lambda p: (0, 0.015 * sin(p), 0))},
                       "head": {"r": cycle(1.0, 4, lambda p: (0, 0, 4 * sin(p)))},
                       "armL": {"r": cycle(1.0, 4, lambda p: (0, 0, 5 * sin(p)))},
                       "armR": {"r": cycle(1.0, 4, lambda p: (0, 0, -5 * sin(p)))},
                       "tail": {"r": cycle(1.0, 4, lambda p: (0, 20 * sin(p), 0))}}),
        "Run": (run, {**run_legs(run),
                      "armL": {"r": cycle(run, 8, lambda p: (-50 * sin(p), 0, 10))},
                      "armR": {"r": cycle(run, 8, lambda p: (50 * sin(p), 0, -10))},
                      "earL": {"r": cycle(run, 8, lambda p: (-15 + 15 * sin(p, 2), 0, 0))},
                      "earR": {"r": cycle(run, 8, lambda p: (-15 + 15 * sin(p, 2), 0, 0))},
                      "tail": {"r": cycle(run, 8, lambda p: (20, 30 * sin(p), 0))}}),
        "Skill": (0.6, throw(0.6)),
        "SkillRun": (0.6, {**run_legs(0.3 * 2), **throw(0.6)}),
        "Blown": (1.0, {"root": {"r": cycle(1.0, 8, lambda p: (20, 360 * p if p < 1 else 0, 0))},
                        "armL": {"r": [(0, (0, 0, 150)), (1.0, (0, 0, 150))]},
                        "armR": {"r": [(0, (0, 0, -150)), (1.0, (0, 0, -150))]},
                        "legL": {"r": cycle(1.0, 4, lambda p: (30 * sin(p, 2), 0, 20))},
                        "legR": {"r": cycle(1.0, 4, lambda p: (-30 * sin(p, 2), 0, -20))}}),
        "Fly": (1.0, {"root": {"r": cycle(1.0, 4, lambda p: (-20, 0, 10 * sin(p)))},
                      "armL": {"r": [(0, (0, 0, 100)), (1.0, (0, 0, 100))]},
                      "armR": {"r": [(0, (0, 0, -100)), (1.0, (0, 0, -100))]},
                      "legL": {"r": [(0, (0, 0, 40)), (1.0, (0, 0, 40))]},
                      "legR": {"r": [(0, (0, 0, -40)), (1.0, (0, 0, -40))]},
                      "head": {"r": [(0, (-15, 0, 0)), (1.0, (-15, 0, 0))]}}),
        "Drop": (1.0, {"armL": {"r": cycle(1.0, 8, lambda p: (0, 0, 140 + 30 * sin(p, 3)))},
                       "armR": {"r": cycle(1.0, 8, lambda p: (0, 0, -140 - 30 * sin(p, 3)))},
                       "legL": {"r": cycle(1.0, 8, lambda p: (40 * sin(p, 3), 0, 0))},
                       "legR": {"r": cycle(1.0, 8, lambda p: (-40 * sin(p, 3), 0, 0))},
                       "head": {"r": [(0, (-25, 0, 0)), (1.0, (-25, 0, 0))]}}),
        "Out": (1.0, {"root": {"r": [(0, (-90, 0, 0)), (1.0, (-90, 0, 0))],
                               "t": [(0, (0, 0.3, 0)), (1.0, (0, 0.3, 0))]},
                      "head": {"r": cycle(1.0, 8, lambda p: (0, 0, 15 * sin(p)))},
                      "armL": {"r": [(0, (0, 0, 60)), (1.0, (0, 0, 60))]},
                      "armR": {"r": [(0, (0, 0, -60)), (1.0, (0, 0, -60))]}}),
        "Win": (1.0, {"hips": {"t": cycle(1.0, 8, lambda p: (0, 0.12 * abs(sin(p)), 0))},
                      "armL": {"r": cycle(1.0, 8, lambda p: (0, 0, 150 + 15 * sin(p, 2)))},
                      "armR": {"r": cycle(1.0, 8, lambda p: (0, 0, -150 - 15 * sin(p, 2)))},
                      "head": {"r": cycle(1.0, 8, lambda p: (-10, 0, 8 * sin(p)))},
                      "tail": {"r": cycle(1.0, 8, lambda p: (0, 40 * sin(p, 2), 0))}}),
    }
    return clips


def ghost_clips():
    float_ = {"root": {"t": cycle(1.6, 8, lambda p: (0, 0.25 + 0.08 * sin(p), 0)),
                       "r": cycle(1.6, 8, lambda p: (0, 0, 5 * sin(p)))},
              "armL": {"r": cycle(1.6, 8, lambda p: (0, 0, 20 + 20 * sin(p)))},
              "armR": {"r": cycle(1.6, 8, lambda p: (0, 0, -20 - 20 * sin(p)))}}
    lean = dict(float_, hips={"r": [(0, (15, 0, 0)), (1.6, (15, 0, 0))]})
    return {"Idle": (1.6, float_), "Run": (1.6, lean)}


# ---------------------------------------------------------------------------------------
# glTF binary writer

class Gltf:
    def __init__(self):
        self.bin = bytearray()
        self.data, self.seen = bytearray(), {}
        self.doc = {"asset": {"version": "2.0", "generator": "tilebrawl make_models.py"},
                    "buffers": [], "bufferViews": [], "accessors": [], "meshes": [], "nodes": [], "scenes": [],
                    "scene": 0}

    def view(self, data, target=None, stride=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        v = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if stride:
            v["byteStride"] = stride
        if target:
            v["target"] = target
        self.bin += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, view, ctype, count, kind, offset=0, normalized=False, lo=None, hi=None):
        a = {"bufferView": view, "componentType": ctype, "count": count, "type": kind}
        if offset:
            a["byteOffset"] = offset
        if normalized:
            a["normalized"] = True
        if lo is not None:
            a["min"], a["max"] = lo, hi
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def floats(self, rows, kind, bounds=False):
        """An accessor of float rows in the one shared data view (made by end_floats); rows
        seen before answer their earlier accessor."""
        flat = [c for r in rows for c in (r if isinstance(r, (list, tuple)) else (r,))]
        data = struct.pack(f"<{len(flat)}f", *flat)
        if (data, kind) in self.seen:
            return self.seen[data, kind]
        width = len(flat) // len(rows)
        lo = hi = None
        if bounds:
            cols = [[struct.unpack("<f", struct.pack("<f", flat[i]))[0] for i in range(c, len(flat), width)]
                    for c in range(width)]
            lo, hi = [min(c) for c in cols], [max(c) for c in cols]
        a = self.accessor(-1, 5126, len(rows), kind, len(self.data), lo=lo, hi=hi)
        self.data += data
        self.seen[data, kind] = a
        return a

    def end_floats(self):
        if self.data:
            view = self.view(bytes(self.data))
            for a in self.doc["accessors"]:
                if a["bufferView"] == -1:
                    a["bufferView"] = view

    def mesh(self, name, b, skinned):
        """One primitive: interleaved position, normal, colour, tint (and joints, weights)."""
        stride = 32 + (8 if skinned else 0)
        data = bytearray()
        for i, p in enumerate(b.pos):
            data += struct.pack("<6f", *p, *b.nrm[i])
            data += bytes(round(255 * c) for c in b.col[i]) + b"\xff"
            data += bytes((round(255 * b.tint[i]), 0, 0, 0))
            if skinned:
                data += bytes((b.joint[i], 0, 0, 0, 255, 0, 0, 0))
        view = self.view(bytes(data), 34962, stride)
        n = len(b.pos)
        fp = [struct.unpack("<3f", struct.pack("<3f", *p)) for p in b.pos]
        attrs = {"POSITION": self.accessor(view, 5126, n, "VEC3", 0, lo=[min(p[k] for p in fp) for k in range(3)],
                                           hi=[max(p[k] for p in fp) for k in range(3)]),
                 "NORMAL": self.accessor(view, 5126, n, "VEC3", 12),
                 "COLOR_0": self.accessor(view, 5121, n, "VEC4", 24, normalized=True),
                 "_TINT": self.accessor(view, 5121, n, "SCALAR", 28, normalized=True)}
        if skinned:
            attrs["JOINTS_0"] = self.accessor(view, 5121, n, "VEC4", 32)
            attrs["WEIGHTS_0"] = self.accessor(view, 5121, n, "VEC4", 36, normalized=True)
        flat = [i for t in b.idx for i in t]
        idx = self.accessor(self.view(struct.pack(f"<{len(flat)}H", *flat), 34963), 5123, len(flat), "SCALAR")
        self.doc["meshes"].append({"name": name, "primitives": [{"attributes": attrs, "indices": idx, "material": 0}]})
        return len(self.doc["meshes"]) - 1

    def write(self, path):
        self.end_floats()
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        self.doc["materials"] = [{"name": "skin", "pbrMetallicRoughness": {"metallicFactor": 0.0, "roughnessFactor": 0.9}}]
        text = json.dumps(self.doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        while len(self.bin) % 4:
            self.bin.append(0)
        out = struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(text) + 8 + len(self.bin))
        out += struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(self.bin), b"BIN\0") + bytes(self.bin)
        OUTPUT[path] = out
        return len(out)


def skinned_model(path, meshes, joints, clips, pivot):
    """meshes: [(name, Builder)]; joints: name -> rest position above the feet (no rest turns).
    The file's origin is `pivot` above the feet: the middle of the body, where the templates'
    renderers centre it."""
    joints = {name: (x, y - pivot, z) for name, (x, y, z) in joints.items()}
    for _, b in meshes:
        b.lift(-pivot)
    g = Gltf()
    nodes = g.doc["nodes"]
    for name, parent in JOINTS:
        here = joints[name]
        up = joints[JOINTS[parent][0]] if parent >= 0 else (0, 0, 0)
        nodes.append({"name": name, "translation": [round(c, 6) for c in sub(here, up)]})
    for i, (_, parent) in enumerate(JOINTS):
        if parent >= 0:
            nodes[parent].setdefault("children", []).append(i)
    ibm = []
    for name, _ in JOINTS:
        x, y, z = joints[name]
        ibm.append([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, round(-x, 6), round(-y, 6), round(-z, 6), 1])
    g.doc["skins"] = [{"joints": list(range(len(JOINTS))), "skeleton": 0,
                       "inverseBindMatrices": g.accessor(g.view(struct.pack(f"<{16 * len(ibm)}f", *sum(ibm, []))),
                                                         5126, len(ibm), "MAT4")}]
    roots = [0]
    for name, b in meshes:
        nodes.append({"name": name, "mesh": g.mesh(name, b, True), "skin": 0})
        roots.append(len(nodes) - 1)
    g.doc["scenes"] = [{"nodes": roots}]
    anims = []
    for clip, (length, tracks) in clips.items():
        samplers, channels = [], []
        for joint in sorted(tracks, key=lambda j: J[j]):
            for kind in sorted(tracks[joint]):
                keys = tracks[joint][kind]
                times = g.floats([round(t, 6) for t, _ in keys], "SCALAR", bounds=True)
                if kind == "r":
                    values = g.floats([quat(v) for _, v in keys], "VEC4")
                    path_ = "rotation"
                else:
                    rest = nodes[J[joint]]["translation"]
                    values = g.floats([[round(r + d, 6) for r, d in zip(rest, v)] for _, v in keys], "VEC3")
                    path_ = "translation"
                samplers.append({"input": times, "output": values, "interpolation": "LINEAR"})
                channels.append({"sampler": len(samplers) - 1, "target": {"node": J[joint], "path": path_}})
        anims.append({"name": clip, "samplers": samplers, "channels": channels})
    g.doc["animations"] = anims
    return g.write(path)


def static_model(path, meshes, pivot=0.0):
    """meshes: [(name, Builder)], one node each; the origin is `pivot` above the builders' zero."""
    g = Gltf()
    for name, b in meshes:
        b.lift(-pivot)
        g.doc["nodes"].append({"name": name, "mesh": g.mesh(name, b, False)})
    g.doc["scenes"] = [{"nodes": list(range(len(meshes)))}]
    return g.write(path)


def ghost_model():
    b = Builder()
    # A sheet: a dome over a widening skirt with a wavy hem, little arms, big eyes.
    b.blob((0, 0.95, 0), (0.36, 0.34, 0.34), "hips")
    b.blob((0, 0.6, 0), (0.42, 0.4, 0.4), "hips", taper=-0.0)
    for k in range(6):
        a = 2 * math.pi * k / 6
        b.blob((0.36 * math.cos(a), 0.28, 0.36 * math.sin(a)), (0.11, 0.13, 0.11), "hips", segs=6, rings=4)
    b.blob((0.4, 0.7, 0.05), (0.08, 0.16, 0.08), "armL", rot=(0, 0, 40), mirror=True)
    for side in (-1, 1):
        b.blob((side * 0.13, 0.98, 0.3), (0.06, 0.09, 0.04), "head", BLACK, segs=6, rings=4)
    b.blob((0, 0.82, 0.34), (0.07, 0.05, 0.03), "head", BLACK, segs=6, rings=4)
    joints = {"root": (0, 0, 0), "hips": (0, 0.6, 0), "head": (0, 0.9, 0), "earL": (0.1, 1.2, 0), "earR": (-0.1, 1.2, 0),
              "armL": (0.36, 0.75, 0), "armR": (-0.36, 0.75, 0), "legL": (0.1, 0.3, 0), "legR": (-0.1, 0.3, 0),
              "tail": (0, 0.5, -0.3)}
    return skinned_model(os.path.join(DYN, "People_2.0", "m_r_ghost.glb"), [("Body", b)], joints, ghost_clips(), 0.8)


def fish_model():
    b = Builder()
    blue, fin = (0.35, 0.65, 1.0), (0.2, 0.45, 0.9)
    b.blob((0, 0.3, 0), (0.16, 0.6, 0.26), 0, blue, tint=0.0)
    b.blob((0, 0.3, 0.12), (0.1, 0.45, 0.16), 0, (0.9, 0.95, 1.0), tint=0.0)
    b.blob((0, -0.38, 0), (0.04, 0.22, 0.26), 0, fin, tint=0.0, taper=-0.9)
    b.blob((0, 0.45, -0.22), (0.03, 0.2, 0.1), 0, fin, tint=0.0)
    for side in (-1, 1):
        b.blob((side * 0.13, 0.7, 0.1), (0.04, 0.05, 0.05), 0, BLACK, tint=0.0, segs=6, rings=4)
    return static_model(os.path.join(DYN, "People_2.0", "m_r_fish_01.glb"), [("Fish", b)], 0.3)


def ring_model():
    """The ground ring under the local player: a flat band with four arrow heads."""
    b = Builder()
    aqua = (0.1, 0.95, 1.0)  # a colour no tile, sky or skin has
    for k in range(16):
        a = 2 * math.pi * k / 16
        b.blob((0.62 * math.cos(a), 0.0, 0.62 * math.sin(a)), (0.1, 0.015, 0.16), 0, aqua, tint=0.0,
               rot=(0, -math.degrees(a), 0), segs=6, rings=3)
    for k in range(4):
        a = 2 * math.pi * k / 4 + math.pi / 4
        b.blob((0.82 * math.cos(a), 0.0, 0.82 * math.sin(a)), (0.09, 0.015, 0.09), 0, (1.0, 0.95, 0.3), tint=0.0,
               segs=4, rings=3)
    return static_model(os.path.join(DYN, "peoplefoot.glb"), [("Ring", b)])


# Every file made, by path: written by main, or compared with the files there (--check).
OUTPUT = {}


def make_all():
    OUTPUT.clear()
    total = 0
    clips = character_clips()
    for key, make in ANIMALS.items():
        shape = SHAPES[key]
        joints = shape.joints()
        if key in TWO_MESH:
            body, head = Builder(), Builder()
            make(body, shape, head=False)
            make(head, shape, body=False)
            meshes = [("Body", body), ("Head", head)]
        else:
            b = Builder()
            make(b, shape)
            meshes = [("Body", b)]
        total += skinned_model(os.path.join(DYN, "People_2.0", f"r_{key}.glb"), meshes, joints, clips, BODY_MIDDLE)
    total += ghost_model() + fish_model() + ring_model() + item_models()
    return dict(OUTPUT), total


# ---------------------------------------------------------------------------------------
# Items, coins, the item box, the barrels and the arena's bomb: rigid models with their origin where the
# templates centre them. Pieces that take the renderer's colour (coins, barrels) are tinted.

BROWN, SILVER, RED = (0.45, 0.28, 0.12), (0.8, 0.82, 0.86), (0.9, 0.15, 0.15)


def item_poop(b):
    for k, (y, r) in enumerate(((-0.12, 0.25), (0.02, 0.19), (0.14, 0.12))):
        b.blob((0, y, 0), (r, 0.09, r), 0, shade_of(BROWN, 1 - 0.1 * k), tint=0.0)
    b.blob((0, 0.25, 0), (0.05, 0.07, 0.05), 0, BROWN, tint=0.0, taper=0.9, segs=6, rings=4)
    for side in (-1, 1):
        b.blob((side * 0.06, 0.05, 0.17), (0.035, 0.04, 0.02), 0, WHITE, tint=0.0, segs=6, rings=4)


def item_snowball(b):
    b.blob((0, 0, 0), (0.22, 0.22, 0.22), 0, (0.96, 0.98, 1.0), tint=0.0, segs=10, rings=7)
    for k in range(5):
        a = 2 * math.pi * k / 5
        b.blob((0.17 * math.cos(a), 0.08 * math.sin(3 * a), 0.17 * math.sin(a)), (0.08, 0.07, 0.08), 0, (0.85, 0.92, 1.0),
               tint=0.0, segs=6, rings=4)


def item_fishbone(b):
    bone = (0.93, 0.92, 0.85)
    b.box((0, 0, 0), (0.04, 0.04, 0.6), bone)
    for k in range(4):
        b.box((0, 0, -0.2 + 0.12 * k), (0.3 - 0.03 * k, 0.03, 0.03), bone)
    b.blob((0, 0, 0.34), (0.09, 0.08, 0.12), 0, bone, tint=0.0, rot=(90, 0, 0), taper=0.6)
    b.blob((0.03, 0.02, 0.38), (0.02, 0.02, 0.01), 0, BLACK, tint=0.0, segs=4, rings=3)
    b.blob((0, 0, -0.36), (0.02, 0.12, 0.1), 0, bone, tint=0.0, taper=-0.8)


def item_can(b):
    b.cylinder((0, 0, 0), 0.25, 0.62, RED)
    b.cylinder((0, 0.05, 0), 0.255, 0.16, WHITE)
    for y in (-0.33, 0.33):
        b.cylinder((0, y, 0), 0.22, 0.04, SILVER)
    b.box((0.06, 0.36, 0), (0.1, 0.015, 0.05), SILVER)


def item_glue(b):
    green = (0.6, 0.9, 0.3)
    b.blob((0, 0, 0), (1.15, 0.03, 1.1), 0, green, tint=0.0, segs=14, rings=4)
    for k in range(6):
        a = 2 * math.pi * k / 6 + 0.4
        b.blob((0.7 * math.cos(a), 0.04, 0.6 * math.sin(a)), (0.12, 0.06, 0.12), 0, (0.75, 0.95, 0.45), tint=0.0,
               segs=6, rings=4)


def item_glove(b):
    b.blob((0, 0, 0), (0.26, 0.24, 0.3), 0, RED, tint=0.0)
    b.blob((0.2, -0.04, 0.1), (0.09, 0.12, 0.1), 0, RED, tint=0.0, rot=(0, 0, -30))
    b.cylinder((0, 0, -0.3), 0.17, 0.14, WHITE, rot=(90, 0, 0))


def item_trap(b):
    steel = (0.45, 0.45, 0.5)
    b.cylinder((0, 0, 0), 0.5, 0.06, steel, segs=16)
    b.cylinder((0, 0.04, 0), 0.16, 0.05, (0.75, 0.6, 0.2))
    for k in range(10):
        a = 2 * math.pi * k / 10
        b.blob((0.44 * math.cos(a), 0.1, 0.44 * math.sin(a)), (0.05, 0.08, 0.05), 0, SILVER, tint=0.0, taper=0.95,
               segs=5, rings=3)


def item_donut(b):
    for k in range(10):
        a = 2 * math.pi * k / 10
        b.blob((0.42 * math.cos(a), 0, 0.42 * math.sin(a)), (0.2, 0.14, 0.2), 0, (0.85, 0.62, 0.35), tint=0.0,
               segs=6, rings=4)
        b.blob((0.42 * math.cos(a), 0.08, 0.42 * math.sin(a)), (0.19, 0.08, 0.19), 0, (1.0, 0.5, 0.7), tint=0.0,
               segs=6, rings=4)
        b.box((0.42 * math.cos(a + 0.3), 0.16, 0.42 * math.sin(a + 0.3)), (0.07, 0.02, 0.02),
              ((1, 1, 0.3), (0.3, 0.8, 1), (1, 1, 1))[k % 3], rot=(0, 40 * k, 0))


def item_box(b):
    """A gift: the box in the renderer's colour, a white ribbon and a bow."""
    b.box((0, 0, 0), (0.8, 0.8, 0.8), SKIN, tint=1.0)
    b.box((0, 0, 0), (0.82, 0.82, 0.16), WHITE)
    b.box((0, 0, 0), (0.16, 0.82, 0.82), WHITE)
    for side in (-1, 1):
        b.blob((side * 0.12, 0.47, 0), (0.13, 0.08, 0.07), 0, WHITE, tint=0.0, rot=(0, 0, side * 25))


def item_gas(b):
    """A fuel can in the renderer's colour with a spout and a handle."""
    b.box((0, 0, 0), (0.7, 0.9, 0.45), SKIN, tint=1.0)
    b.box((0, 0.5, -0.1), (0.4, 0.08, 0.1), (0.3, 0.3, 0.3))
    b.cylinder((0.22, 0.52, 0.1), 0.06, 0.18, (0.3, 0.3, 0.3), rot=(0, 0, -30))
    b.box((0, 0.1, 0.23), (0.4, 0.3, 0.02), (1.0, 0.85, 0.2))


def item_keg(b):
    """A barrel of staves in the renderer's colour, two hoops and a lit fuse on the lid."""
    b.cylinder((0, 0, 0), 0.42, 0.96, SKIN, tint=1.0, segs=12)
    b.cylinder((0, 0, 0), 0.47, 0.5, SKIN, tint=0.8, segs=12)
    for y in (-0.3, 0.3):
        b.cylinder((0, y, 0), 0.475, 0.06, (0.3, 0.3, 0.32), segs=12)
    b.cylinder((0, 0.56, 0), 0.03, 0.16, (0.9, 0.85, 0.7), segs=6)
    b.blob((0, 0.66, 0), (0.05, 0.07, 0.05), 0, (1.0, 0.7, 0.1), tint=0.0, segs=6, rings=4)


def item_bomb(b):
    """A round bomb in the renderer's colour with a fuse and its spark."""
    b.blob((0, 0, 0), (0.3, 0.3, 0.3), 0, SKIN, tint=1.0, segs=10, rings=7)
    b.cylinder((0, 0.3, 0), 0.08, 0.08, (0.4, 0.4, 0.45), segs=8)
    b.cylinder((0.03, 0.4, 0), 0.02, 0.14, (0.9, 0.85, 0.7), segs=5, rot=(0, 0, -20))
    b.blob((0.06, 0.49, 0), (0.06, 0.06, 0.06), 0, (1.0, 0.75, 0.1), tint=0.0, segs=6, rings=4)
    b.blob((-0.1, 0.12, 0.22), (0.06, 0.05, 0.03), 0, (0.9, 0.9, 0.95), tint=0.0, segs=5, rings=3)  # shine


def shade_of(c, k):
    return tuple(min(1.0, x * k) for x in c)


def star_outline(points, outer, inner, turn=90.0):
    """The corners of a star of `points` tips in the x, y plane, the first tip at `turn` degrees."""
    out = []
    for k in range(2 * points):
        a = math.radians(turn + 180.0 * k / points)
        r = outer if k % 2 == 0 else inner
        out.append((r * math.cos(a), r * math.sin(a)))
    return out


def arc_of_beads(b, centre, u, v, radius, start, end, thick, colour, beads):
    """A bent rod of beads from `start` to `end` degrees on the circle centre + radius (u cos + v sin);
    answers its last point and the way it goes on there."""
    for i in range(beads + 1):
        a = math.radians(start + (end - start) * i / beads)
        p = add(centre, add(scale(u, radius * math.cos(a)), scale(v, radius * math.sin(a))))
        b.blob(p, (thick, thick, thick), 0, colour, tint=0.0, segs=6, rings=4)
    a, turn = math.radians(end), 1 if end > start else -1
    way = add(scale(u, -math.sin(a) * turn), scale(v, math.cos(a) * turn))
    return p, way


def turning_arrows(b, centre, u, v, radius, colour):
    """Two arrows chasing each other round a circle: the sign of turning back."""
    for start in (20, 200):
        tip, way = arc_of_beads(b, centre, u, v, radius, start, start + 130, 0.055, colour, 9)
        b.cone(tip, way, 0.2, 0.11, colour, segs=8)


def facing_out(a):
    """The turn about y that points a flat shape's faces (z) along the horizontal angle `a` (radians)."""
    return (0, 90 - math.degrees(a), 0)


# Coins lie face up: the match camera sees their faces from any side. Their bodies are a shade
# darker than the renderer's colour, the rims and emblems take it whole.
COIN_BODY = (0.8, 0.8, 0.8)


def coin_faces(b, at, k, radius, emblem=None, depth=0.1):
    """The raised rims on both faces of a coin, and an emblem through it."""
    for sign in (-1, 1):
        b.torus(add(at, (0, sign * depth * k * 0.42, 0)), radius * k, 0.022 * k, SKIN, tint=1.0, segs=16, sides=4)
    if emblem:
        b.prism([(x * k, y * k) for x, y in emblem], depth * k * 1.15, SKIN, at, (-90, 0, 0), tint=1.0)


def coin_copper(b, at=(0, 0, 0), k=1.0):
    """The small coin: a ring with a round hole."""
    b.annulus(at, 0.22 * k, 0.075 * k, 0.07 * k, COIN_BODY, tint=1.0, segs=16)
    coin_faces(b, at, k, 0.19, depth=0.07)


def coin_silver(b, at=(0, 0, 0), k=1.0):
    """The middle coin: a disc with a diamond."""
    b.disc(at, 0.25 * k, 0.08 * k, COIN_BODY, tint=1.0, segs=16)
    coin_faces(b, at, k, 0.215, [(0, 0.12), (0.08, 0), (0, -0.12), (-0.08, 0)], 0.08)


def coin_gold(b, at=(0, 0, 0), k=1.0):
    """The big coin: a thick disc with a star."""
    b.disc(at, 0.3 * k, 0.1 * k, COIN_BODY, tint=1.0, segs=18)
    coin_faces(b, at, k, 0.26, star_outline(5, 0.16, 0.07), 0.1)


GOLD = (1.0, 0.8, 0.15)


def gold_piece(b, at, rot, r=0.1):
    """A small untinted gold coin."""
    b.disc(at, r, r * 0.3, GOLD, segs=10, rot=rot)
    b.disc(at, r * 0.6, r * 0.36, shade_of(GOLD, 1.15), segs=10, rot=rot)


def item_coin_stack(b):
    """The gold coin item: a small stack and one coin standing on it, in the renderer's colour."""
    for k in range(3):
        b.disc((0.025 * (k % 2), 0.04 + 0.075 * k, 0.015 * k), 0.22, 0.07, COIN_BODY, tint=1.0, segs=16)
    b.disc((0, 0.36, -0.04), 0.24, 0.08, COIN_BODY, tint=1.0, segs=16, rot=(-35, 0, 0))
    b.prism(star_outline(5, 0.13, 0.055), 0.1, SKIN, (0, 0.36, -0.04), (-125, 0, 0), tint=1.0)


def item_magnet(b):
    """A red horseshoe magnet with silver poles."""
    red = (0.92, 0.12, 0.12)
    b.torus((0, 0, 0), 0.22, 0.08, red, rot=(90, 0, 0), segs=12, sides=8, arc=180)
    for x in (-0.22, 0.22):
        b.box((x, 0.12, 0), (0.16, 0.24, 0.16), red)
        b.box((x, 0.3, 0), (0.165, 0.13, 0.165), SILVER)


def item_push(b):
    """A flat arrow pointing ahead with speed bars behind it."""
    teal, rim = (0.1, 0.85, 0.7), (0.05, 0.5, 0.4)
    flat = (90, 0, 0)  # the outline's y ahead (+z), its thickness upright
    b.prism([(0, 0.45), (0.32, 0.08), (-0.32, 0.08)], 0.12, teal, (0, 0.06, 0), flat, rim=rim)
    b.prism([(0.13, 0.1), (0.13, -0.3), (-0.13, -0.3), (-0.13, 0.1)], 0.12, teal, (0, 0.06, 0), flat, rim=rim)
    for x in (-0.22, 0, 0.22):
        b.box((x, 0.05, -0.52), (0.07, 0.06, 0.22), WHITE)


# The water gun sits at its user's right hand; its spray comes out of the nozzle ahead.
GUN_AT = (0.28, 0.55, 0.3)


def water_gun(b):
    blue, tank, nozzle = (0.15, 0.45, 1.0), (1.0, 0.85, 0.1), (1.0, 0.45, 0.1)
    b.box(GUN_AT, (0.2, 0.22, 0.6), blue)
    b.box(add(GUN_AT, (0, -0.2, -0.17)), (0.14, 0.3, 0.14), blue, rot=(-15, 0, 0))
    b.disc(add(GUN_AT, (0, 0.2, -0.03)), 0.13, 0.38, tank, rot=(90, 0, 0))
    b.disc(add(GUN_AT, (0, 0.03, 0.37)), 0.065, 0.16, nozzle, rot=(90, 0, 0))


def water_spray(b):
    water, foam = (0.45, 0.75, 1.0), (0.9, 0.97, 1.0)
    for k in range(10):
        f = k / 9
        at = (GUN_AT[0] * (1 - f), GUN_AT[1] + 0.03 - 0.1 * f * f, 0.6 + 2.4 * f)
        b.blob(at, (0.08 + 0.3 * f, 0.08 + 0.18 * f, 0.18 + 0.06 * f), 0, water, tint=0.0, segs=8, rings=5)
        for side in (-1, 1):
            b.blob(add(at, (side * (0.15 + 0.3 * f), 0.08 + 0.12 * f * (k % 2), 0.1 * side)), (0.05, 0.05, 0.05), 0, foam,
                   tint=0.0, segs=6, rings=4)


# The status items: an emblem that floats over the user's head while the item lasts. Flat
# emblems lie face up, their top ahead, so the match camera sees them whichever way they turn.
LAY_FLAT = (90, 0, 0)

def item_bolt(b):
    """Speed up: a lightning bolt."""
    yellow, rim = (1.0, 0.9, 0.1), (1.0, 0.5, 0.05)
    b.prism([(0.0, 0.48), (0.28, 0.48), (0.06, 0.02), (-0.22, 0.02)], 0.14, yellow, rim=rim)
    b.prism([(-0.04, 0.1), (0.24, 0.1), (-0.2, -0.52)], 0.14, yellow, rim=rim)
    b.turn(LAY_FLAT)


def item_snail(b):
    """Slow down: a snail."""
    shell, spiral, body = (0.75, 0.35, 0.85), (0.42, 0.12, 0.52), (0.75, 0.9, 0.35)
    b.blob((0, 0.08, -0.04), (0.15, 0.26, 0.26), 0, shell, tint=0.0, segs=12, rings=8)
    for side in (-1, 1):  # the coil on both sides
        for k in range(22):
            a, r = k * 0.55, 0.22 - 0.009 * k
            b.blob((side * (0.13 + 0.1 * (1 - r / 0.22) ** 2 * 0.3), 0.08 + r * math.sin(a), -0.04 + r * math.cos(a)),
                   (0.03, 0.03, 0.03), 0, spiral, tint=0.0, segs=5, rings=3)
    b.blob((0, -0.19, 0.06), (0.13, 0.08, 0.38), 0, body, tint=0.0)
    b.blob((0, -0.06, 0.38), (0.1, 0.13, 0.1), 0, body, tint=0.0)
    for side in (-1, 1):
        b.blob((side * 0.05, 0.1, 0.41), (0.02, 0.09, 0.02), 0, body, tint=0.0, segs=5, rings=3)
        b.blob((side * 0.05, 0.2, 0.42), (0.04, 0.04, 0.04), 0, BLACK, tint=0.0, segs=6, rings=4)


def item_glasses(b):
    """Blind: black sunglasses in a red frame."""
    frame = (0.9, 0.15, 0.2)
    for side in (-1, 1):
        b.blob((side * 0.17, 0, 0), (0.14, 0.12, 0.04), 0, BLACK, tint=0.0, segs=10, rings=5)
        b.torus((side * 0.17, 0, 0), 0.135, 0.028, frame, rot=(90, 0, 0), segs=14, sides=4)
        b.blob((side * 0.17 - 0.05, 0.05, 0.035), (0.04, 0.025, 0.012), 0, WHITE, tint=0.0, segs=6, rings=3)
        b.box((side * 0.33, 0.05, -0.02), (0.06, 0.035, 0.05), frame)
    b.box((0, 0.04, 0), (0.09, 0.035, 0.035), frame)
    b.turn(LAY_FLAT)


def item_potion(b):
    """Invisible: a round potion bottle (the renderer draws it see-through)."""
    b.blob((0, -0.08, 0), (0.22, 0.2, 0.22), 0, (0.6, 0.5, 1.0), tint=0.0, segs=10, rings=7)
    b.blob((-0.08, 0.0, 0.16), (0.05, 0.06, 0.03), 0, WHITE, tint=0.0, segs=6, rings=4)
    b.disc((0, 0.17, 0), 0.07, 0.16, (0.8, 0.95, 1.0), segs=10)
    b.disc((0, 0.28, 0), 0.08, 0.08, (0.6, 0.4, 0.2), segs=10)
    for k in range(3):
        a = 2 * math.pi * k / 3 + 0.5
        b.blob((0.32 * math.cos(a), 0.1 + 0.08 * k, 0.32 * math.sin(a)), (0.04, 0.08, 0.04), 0, WHITE, tint=0.0, segs=4,
               rings=2)


def item_crystals(b):
    """Ice: three ice crystals on a lump of snow."""
    ice, tip = (0.6, 0.88, 1.0), (0.85, 0.96, 1.0)
    b.blob((0, -0.3, 0), (0.32, 0.09, 0.26), 0, WHITE, tint=0.0, segs=10, rings=4)
    for lean, h, r in ((0, 0.5, 0.13), (30, 0.38, 0.1), (-30, 0.38, 0.1)):
        up = rotate((0, 1, 0), (0, 0, lean))
        base = (0, -0.3, 0)
        b.disc(add(base, scale(up, h / 2)), r, h, ice, segs=6, rot=(0, 0, lean))
        b.cone(add(base, scale(up, h)), up, 0.18, r, tip, segs=6)


def item_reverse(b):
    """Reverse: two arrows turning round each other."""
    turning_arrows(b, (0, 0, 0), (1, 0, 0), (0, 1, 0), 0.26, (0.9, 0.25, 0.85))
    b.turn(LAY_FLAT)


def item_shield(b):
    """Rebound: a cyan shield with a white rim and a bounce arrow."""
    outline = [(-0.28, 0.3), (0.28, 0.3), (0.28, 0.02), (0.2, -0.2), (0, -0.36), (-0.2, -0.2), (-0.28, 0.02)]
    b.prism(outline, 0.06, WHITE)
    b.prism([(x * 0.8, y * 0.8 + 0.01) for x, y in outline], 0.1, (0.15, 0.7, 1.0))
    b.prism([(0, 0.2), (0.14, 0.02), (-0.14, 0.02)], 0.13, WHITE)
    b.prism([(0.05, 0.04), (0.05, -0.18), (-0.05, -0.18), (-0.05, 0.04)], 0.13, WHITE)
    b.turn(LAY_FLAT)


def item_sack(b):
    """Gold scatter: an open sack with gold coins jumping out."""
    sack, cord = (0.78, 0.58, 0.32), (0.5, 0.3, 0.1)
    b.blob((0, -0.12, 0), (0.26, 0.24, 0.24), 0, sack, tint=0.0, taper=0.35, segs=10, rings=6)
    b.blob((0, 0.13, 0), (0.1, 0.07, 0.1), 0, sack, tint=0.0, segs=8, rings=4)
    b.torus((0, 0.12, 0), 0.1, 0.03, cord, segs=10, sides=4)
    b.blob((0, 0.2, 0), (0.14, 0.05, 0.14), 0, sack, tint=0.0, segs=8, rings=4)
    for x, y, z, rot in ((-0.24, 0.36, 0.02, (-30, 0, 35)), (0.02, 0.5, -0.02, (-40, 0, -5)), (0.26, 0.33, 0.04, (-20, 0, -40)),
                         (-0.1, 0.62, 0.1, (-60, 0, 20))):
        gold_piece(b, (x, y, z), rot, 0.13)


def item_star(b):
    """Invincible: a star with tips in every colour."""
    tips = [(0.95, 0.2, 0.2), (1.0, 0.6, 0.1), (1.0, 0.9, 0.15), (0.3, 0.85, 0.3), (0.25, 0.5, 1.0)]
    corners = star_outline(5, 0.42, 0.18)
    for k, colour in enumerate(tips):
        b.prism([corners[2 * k], corners[2 * k + 1], corners[2 * k - 1]], 0.14, colour)
    b.prism(corners[1::2], 0.16, (1.0, 1.0, 0.85))
    b.turn(LAY_FLAT)


# ---------------------------------------------------------------------------------------
# Effects: shown on a character (their origin at its feet) for the while an item works on it.

def fx_hit_poop(b):
    """Brown splats flying off and a stink over the head."""
    brown, stink = (0.45, 0.28, 0.12), (0.55, 0.85, 0.25)
    for k in range(7):
        a = 2 * math.pi * k / 7
        b.blob((0.45 * math.cos(a), 0.75 + 0.12 * math.sin(2 * a), 0.45 * math.sin(a)), (0.12, 0.09, 0.12), 0,
               shade_of(brown, 0.9 + 0.1 * (k % 3)), tint=0.0, segs=6, rings=4)
    b.blob((0, 1.32, 0), (0.2, 0.07, 0.2), 0, brown, tint=0.0, segs=8, rings=4)
    for x in (-0.18, 0.02, 0.2):
        for k in range(4):
            b.blob((x + 0.05 * math.sin(k * 1.7), 1.45 + 0.1 * k, 0), (0.035, 0.055, 0.035), 0, stink, tint=0.0, segs=5,
                   rings=3)


def spikes(b, at, count, length, radius, colours, rise=0.0, start=0.1, tint=0.0):
    """Spikes from `at` outwards round the horizontal, raised by `rise` (share of up)."""
    for k in range(count):
        a = 2 * math.pi * k / count
        way = (math.cos(a), rise * (1 if k % 2 else -1), math.sin(a))
        b.cone(add(at, scale(unit(way), start)), way, length, radius, colours[k % len(colours)], tint=tint, segs=6)


def fx_hit_snow(b):
    """A burst of snow and ice."""
    spikes(b, (0, 0.7, 0), 10, 0.45, 0.08, [(0.97, 0.98, 1.0), (0.7, 0.88, 1.0)], rise=0.4, start=0.25)
    for k in range(6):
        a = 2 * math.pi * (k + 0.5) / 6
        b.blob((0.55 * math.cos(a), 0.35 + 0.14 * k, 0.55 * math.sin(a)), (0.08, 0.08, 0.08), 0, WHITE, tint=0.0,
               segs=6, rings=4)


def fx_hit_bone(b):
    """A pale yellow flash of a sharp hit and bits of bone."""
    spikes(b, (0, 0.75, 0), 12, 0.45, 0.07, [(1.0, 0.7, 0.15), WHITE], start=0.2)
    bone = (0.93, 0.92, 0.85)
    for k in range(3):
        at = (-0.25 + 0.25 * k, 1.4 + 0.1 * (k % 2), 0)
        b.box(at, (0.14, 0.035, 0.035), bone, rot=(0, 40 * k, 30 - 30 * k))
        for side in (-1, 1):
            b.blob(add(at, rotate((side * 0.08, 0, 0), (0, 40 * k, 30 - 30 * k))), (0.03, 0.03, 0.03), 0, bone,
                   tint=0.0, segs=5, rings=3)


def fx_hit_glove(b):
    """A big red and yellow bang."""
    spikes(b, (0, 0.75, 0), 8, 0.55, 0.13, [(1.0, 0.25, 0.15)], rise=0.3, start=0.3)
    spikes(b, (0, 0.75, 0), 8, 0.3, 0.08, [(1.0, 0.85, 0.15)], rise=-0.3, start=0.35)


def fx_dizzy(b):
    """Stars going round over the head."""
    yellow = (1.0, 0.88, 0.15)
    b.torus((0, 1.45, 0), 0.42, 0.015, (1.0, 0.95, 0.6), segs=20, sides=3)
    for k in range(5):
        a = 2 * math.pi * k / 5
        b.prism(star_outline(5, 0.17, 0.07), 0.06, yellow, (0.42 * math.cos(a), 1.45, 0.42 * math.sin(a)),
                facing_out(a), rim=(1.0, 0.6, 0.1))


def fx_slow(b):
    """A blue ring at the feet and arrows pointing down."""
    blue = (0.25, 0.5, 1.0)
    b.torus((0, 0.05, 0), 0.45, 0.05, blue, segs=20, sides=5)
    for k in range(4):
        a = 2 * math.pi * k / 4 + math.pi / 4
        x, z = 0.48 * math.cos(a), 0.48 * math.sin(a)
        b.box((x, 1.0, z), (0.07, 0.22, 0.07), blue)
        b.cone((x, 0.9, z), (0, -1, 0), 0.22, 0.1, blue, segs=8)


def fx_stop(b):
    """A shackle round the legs, chained to an iron ball."""
    steel, iron = (0.6, 0.62, 0.68), (0.2, 0.2, 0.24)
    b.torus((0, 0.15, 0), 0.36, 0.06, steel, segs=18, sides=5)
    for k in range(3):
        b.torus((0, 0.14, -0.47 - 0.12 * k), 0.06, 0.018, steel, rot=(90, 0, 90 * (k % 2)), segs=8, sides=4)
    b.blob((0, 0.16, -0.9), (0.16, 0.16, 0.16), 0, iron, tint=0.0, segs=10, rings=6)


def fx_reverse(b):
    """Turning arrows over the head."""
    turning_arrows(b, (0, 1.55, 0), (1, 0, 0), (0, 0, 1), 0.32, (0.9, 0.25, 0.85))


def fx_blind(b):
    """A dark cloud over the eyes."""
    for k, (x, y, z, r) in enumerate(((0, 1.05, 0.3, 0.2), (-0.22, 1.0, 0.25, 0.16), (0.22, 1.0, 0.25, 0.16),
                                       (-0.12, 1.22, 0.2, 0.15), (0.12, 1.22, 0.2, 0.15), (0, 1.2, -0.05, 0.2),
                                       (-0.3, 1.12, 0.0, 0.13), (0.3, 1.12, 0.0, 0.13))):
        b.blob((x, y, z), (r, r * 0.85, r), 0, (0.2, 0.2, 0.25) if k % 2 else (0.3, 0.3, 0.36), tint=0.0, segs=8, rings=5)


def fx_rebound(b):
    """A bubble round the body with bright bands (the renderer draws it see-through)."""
    at = (0, 0.65, 0)
    b.blob(at, (0.72, 0.72, 0.72), 0, (0.45, 0.9, 1.0), tint=0.0, segs=16, rings=10)
    for rot in ((0, 0, 0), (60, 0, 0), (-60, 0, 0)):
        b.torus(at, 0.72, 0.022, WHITE, rot=rot, segs=24, sides=4)
    b.blob((-0.3, 1.0, -0.5), (0.1, 0.06, 0.04), 0, WHITE, tint=0.0, segs=6, rings=4)


def fx_gold(b):
    """Gold coins going round over the head."""
    for k in range(6):
        a = 2 * math.pi * k / 6
        gold_piece(b, (0.38 * math.cos(a), 1.5 + 0.06 * (k % 2), 0.38 * math.sin(a)), (90, 90 - math.degrees(a), 0), 0.11)


def sparkle(b, at, a, size, colour):
    """A flat four-pointed twinkle facing out along the angle `a`."""
    b.prism(star_outline(4, size, size * 0.3), 0.03, colour, at, facing_out(a))


def fx_cast(b):
    """A ring of light at the feet and twinkles rising round the body."""
    b.torus((0, 0.03, 0), 0.55, 0.03, (1.0, 0.95, 0.6), segs=24, sides=4)
    for k in range(6):
        a = 2 * math.pi * k / 6
        sparkle(b, (0.55 * math.cos(a), 0.3 + 0.16 * k, 0.55 * math.sin(a)), a, 0.14,
                (1.0, 1.0, 0.7) if k % 2 else (0.8, 0.95, 1.0))


def fx_glue(b):
    """Green goo round the feet, drawn in strings."""
    green, dark = (0.55, 0.88, 0.25), (0.35, 0.7, 0.15)
    b.blob((0, 0, 0), (0.5, 0.04, 0.45), 0, green, tint=0.0, segs=14, rings=4)
    for k in range(6):
        a = 2 * math.pi * k / 6 + 0.3
        b.blob((0.32 * math.cos(a), 0.16, 0.3 * math.sin(a)), (0.05, 0.18, 0.05), 0, dark if k % 2 else green, tint=0.0,
               taper=0.6, segs=6, rings=4)
        b.blob((0.42 * math.cos(a + 0.5), 0.05, 0.4 * math.sin(a + 0.5)), (0.05, 0.05, 0.05), 0, dark, tint=0.0, segs=6,
               rings=4)


def fx_donut(b):
    """A big pink-iced donut round the squashed body."""
    b.torus((0, 0.25, 0), 0.38, 0.14, (0.85, 0.62, 0.35), segs=18, sides=8)
    b.torus((0, 0.32, 0), 0.38, 0.11, (1.0, 0.5, 0.7), segs=18, sides=8)
    for k in range(9):
        a = 2 * math.pi * k / 9
        b.box((0.38 * math.cos(a), 0.44, 0.38 * math.sin(a)), (0.08, 0.025, 0.025),
              ((1, 1, 0.3), (0.3, 0.8, 1), (1, 1, 1))[k % 3], rot=(0, 50 * k, 0))


def fx_eat(coin, sparkles):
    """A pick-up: twinkles round the head in the renderer's colour and the coin rising."""
    def make(b):
        for k in range(sparkles):
            a = 2 * math.pi * k / sparkles
            b.blob((0.45 * math.cos(a), 1.0 + 0.1 * (k % 2), 0.45 * math.sin(a)), (0.09, 0.16, 0.09), 0, SKIN, tint=1.0,
                   segs=4, rings=2)
        coin(b, (0, 1.45, 0), 0.85)
    return make


def trap_snap(b):
    """The trap shut: two jaws closed round the legs and a flash on the ground."""
    steel = (0.6, 0.62, 0.68)
    for z in (-0.05, 0.05):
        arc_of_beads(b, (0, 0, z), (1, 0, 0), (0, 1, 0), 0.34, 0, 180, 0.05, steel, 12)
    for k in range(5):
        x = -0.24 + 0.12 * k
        y = math.sqrt(max(0.0, 0.34 ** 2 - x * x))
        b.cone((x, y, 0), (-x, -y, 0), 0.1, 0.035, WHITE, segs=4)
    spikes(b, (0, 0.08, 0), 8, 0.35, 0.07, [(1.0, 0.9, 0.3)], start=0.42)


def gas_damaged(b):
    """The fuel can dented and leaning, sooty, a flame at its spout."""
    b.box((0, -0.05, 0), (0.7, 0.8, 0.45), SKIN, tint=1.0, rot=(0, 0, -8))
    b.blob((0.12, 0.05, 0.23), (0.16, 0.14, 0.04), 0, (0.6, 0.6, 0.6), tint=1.0, segs=8, rings=4)  # the dent
    b.box((0, -0.3, 0), (0.72, 0.12, 0.47), (0.15, 0.12, 0.1), rot=(0, 0, -8))
    b.disc((0.26, 0.42, 0.1), 0.06, 0.18, (0.3, 0.3, 0.3), rot=(0, 0, -38))
    b.cone((0.33, 0.48, 0.1), (0.2, 1, 0), 0.3, 0.1, (1.0, 0.55, 0.1), segs=6)
    b.cone((0.33, 0.5, 0.1), (0.2, 1, 0), 0.18, 0.06, (1.0, 0.9, 0.2), segs=6)


def gas_burst(b):
    """The fuel can gone up: a ring of flames and smoke where the ground burns."""
    for k in range(12):
        a = 2 * math.pi * k / 12
        r = 0.5 + 0.7 * (k % 3) / 2
        base = (r * math.cos(a), -0.5, r * math.sin(a))
        b.cone(base, (0.25 * math.cos(a), 1, 0.25 * math.sin(a)), 1.2 - 0.25 * (k % 3), 0.26, (1.0, 0.45, 0.1), segs=6)
        b.cone(add(base, (0, 0.05, 0)), (0.2 * math.cos(a), 1, 0.2 * math.sin(a)), 0.75 - 0.15 * (k % 3), 0.16,
               (1.0, 0.88, 0.2), segs=6)
    for k in range(5):
        a = 2 * math.pi * k / 5 + 0.3
        b.blob((0.6 * math.cos(a), 0.45, 0.6 * math.sin(a)), (0.22, 0.18, 0.22), 0, (0.3, 0.28, 0.28), tint=0.0, segs=8,
               rings=5)


def wall_hit(b):
    """A thrown thing striking a wall: a flash in the renderer's colour and chips of stone."""
    spikes(b, (0, 0, 0), 8, 0.4, 0.09, [SKIN], rise=0.5, start=0.1, tint=1.0)
    for k in range(6):
        a = 2 * math.pi * (k + 0.5) / 6
        b.box((0.45 * math.cos(a), 0.12 * (k % 3) - 0.1, 0.45 * math.sin(a)), (0.1, 0.08, 0.09),
              (0.55, 0.5, 0.45) if k % 2 else (0.4, 0.36, 0.32), rot=(25 * k, 40 * k, 15 * k))


# The marks on the ground under the characters, in the renderer's colour: every character's round
# footprint, the leader's sunburst and the ghost's wavy wisp.

def mark_foot(b):
    b.disc((0, 0, 0), 0.4, 0.02, SKIN, tint=1.0, segs=18)


def mark_leader(b):
    b.torus((0, 0.01, 0), 0.38, 0.045, SKIN, tint=1.0, segs=20, sides=4)
    for k in range(8):
        a = 2 * math.pi * k / 8
        b.prism([(-0.07, 0), (0.07, 0), (0, 0.16)], 0.03, SKIN, (0.42 * math.cos(a), 0.01, 0.42 * math.sin(a)),
                (90, 90 - math.degrees(a), 0), tint=1.0)
    b.disc((0, 0, 0), 0.3, 0.015, (0.85, 0.85, 0.85), tint=1.0, segs=18)


def mark_ghost(b):
    b.disc((0, 0, 0), 0.32, 0.02, SKIN, tint=1.0, segs=16)
    for k in range(8):
        a = 2 * math.pi * (k + 0.25 * (k % 2)) / 8
        b.blob((0.34 * math.cos(a), 0.0, 0.34 * math.sin(a)), (0.1, 0.012, 0.1), 0, SKIN, tint=1.0, segs=6, rings=3)


# Every rigid model by resource path below DynamicLoad/: a builder, or a builder per mesh
# (templates name one mesh of such a file as "PATH#MESH").
RIGID_MODELS = {
    "Item_2.0/Bianbian": item_poop, "Item_2.0/Xueqiu": item_snowball, "Item_2.0/Yuci": item_fishbone,
    "Item_2.0/Yilaguan": item_can, "Item_2.0/BuShouJia": {"Trap": item_trap, "Snap": trap_snap},
    "Item_2.0/Tiantianquan": item_donut, "Item_2.0/Jiaoshui": item_glue, "Item_2.0/JinBi": item_coin_stack,
    "Item_2.0/Xitieshi": item_magnet, "Item_2.0/Tuitui": item_push, "Item_2.0/Shoutao": item_glove,
    "Item_2.0/Shuiqiang": {"Gun": water_gun, "Spray": water_spray},
    "Item_2.0/Jiasu": item_bolt, "Item_2.0/Jiansu": item_snail, "Item_2.0/Zhimang": item_glasses,
    "Item_2.0/Yinshen": item_potion, "Item_2.0/Jiebing": item_crystals, "Item_2.0/Fanxiang": item_reverse,
    "Item_2.0/Fantan": item_shield, "Item_2.0/Dabianshen": item_sack, "Item_2.0/Wudi": item_star,
    "Item_2.0/Box": item_box, "Item_2.0/Gold_copper": coin_copper, "Item_2.0/Gold_silver": coin_silver,
    "Item_2.0/Gold_gold": coin_gold,
    "Item_2.0/GaSoLine": {"Intact": item_gas, "Damaged": gas_damaged, "Burst": gas_burst},
    "Item_2.0/PowderKeg": item_keg, "Scene_Object/Bom": item_bomb,
    "Item_2.0/Effect_2.0/hit_bianbian": fx_hit_poop, "Item_2.0/Effect_2.0/hit_xueqiu": fx_hit_snow,
    "Item_2.0/Effect_2.0/hit_yuci": fx_hit_bone, "Item_2.0/Effect_2.0/hit_shoutao": fx_hit_glove,
    "Item_2.0/Effect_2.0/beaten": fx_dizzy, "Item_2.0/Effect_2.0/buff_slow": fx_slow,
    "Item_2.0/Effect_2.0/buff_stop": fx_stop, "Item_2.0/Effect_2.0/buff_reverse": fx_reverse,
    "Item_2.0/Effect_2.0/buff_blind": fx_blind, "Item_2.0/Effect_2.0/buff_rebound": fx_rebound,
    "Item_2.0/Effect_2.0/buff_gold": fx_gold, "Item_2.0/Effect_2.0/cast_item": fx_cast,
    "Item_2.0/Effect_2.0/glue_buff": fx_glue, "Item_2.0/Effect_2.0/donut_buff": fx_donut,
    "Item_2.0/Effect_2.0/eat_copper": fx_eat(coin_copper, 4), "Item_2.0/Effect_2.0/eat_silver": fx_eat(coin_silver, 6),
    "Item_2.0/Effect_2.0/eat_gold": fx_eat(coin_gold, 8),
    "People_2.0/RunEffects_2.0/er_r_foot": mark_foot, "People_2.0/RunEffects_2.0/numberOne": mark_leader,
    "People_2.0/RunEffects_2.0/er_r_ghost": mark_ghost, "Map/WallHit": wall_hit,
}


def item_models():
    total = 0
    for path, makers in RIGID_MODELS.items():
        if callable(makers):
            makers = {os.path.basename(path): makers}
        meshes = []
        for name, make in makers.items():
            b = Builder()
            make(b)
            meshes.append((name, b))
        total += static_model(os.path.join(DYN, *path.split("/")) + ".glb", meshes)
    return total


def main():
    files, total = make_all()
    if sys.argv[1:] == ["--check"]:
        # The committed files are what this script makes, and it makes the same twice.
        again, _ = make_all()
        stale = [p for p in sorted(files) if not os.path.exists(p) or open(p, "rb").read() != files[p]]
        unsteady = [p for p in sorted(files) if again[p] != files[p]]
        stale += sorted(os.path.join(d, f) for d, _, names in os.walk(os.path.join(ROOT, "Resources")) for f in names
                        if f.endswith(".glb") and os.path.join(d, f) not in files)
        for p in stale:
            print(f"make_models: {os.path.relpath(p, ROOT)} differs from what the generator makes (or it makes none)")
        for p in unsteady:
            print(f"make_models: {os.path.relpath(p, ROOT)} comes out differently on a second run")
        print(f"make_models: {len(files)} models checked")
        sys.exit(1 if stale or unsteady else 0)
    for path, data in sorted(files.items()):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    print(f"make_models: {len(files)} models, {total // 1024} KiB")


if __name__ == "__main__":
    main()
