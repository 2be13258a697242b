#!/usr/bin/env python3
"""Writes the built-in preview meshes, resources/Kiln/Meshes/<Name>.gltf, as glTF 2.0 files.

The meshes are deliberately coarse: the preview subdivides them by its tessellation level (each
triangle into level x level), so a mesh of about a hundred triangles becomes several hundred
thousand at the highest level, and its Phong-shaped subdivision keeps the sphere within 0.3 % of
round. Each vertex has a
position, a normal, a tangent (w the handedness of the bitangent cross(normal, tangent), which runs
up the picture) and a texture coordinate.

Shapes are built in the engine's space (left-handed: x right, y up, z away from the default
camera; texture v counted from the bottom) and written in glTF's (right-handed, v counted from the
top) by mirroring x, as the engine's mesh reader mirrors it back. In both, a front face's corners
a, b, c have cross(b - a, c - a) pointing out of the surface, so mirroring turns each winding.
Run from anywhere; the output replaces the old files.
"""

import base64
import json
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Kiln", "Meshes")


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(a):
    n = math.sqrt(dot(a, a))
    return tuple(x / n for x in a)


class Mesh:
    def __init__(self):
        self.p, self.n, self.t, self.uv, self.tris = [], [], [], [], []

    def vertex(self, p, n, du, dv, uv):
        """Adds a vertex; du and dv are the surface's directions of increasing u and v."""
        n = normalize(n)
        t = normalize(sub(du, tuple(x * dot(n, du) for x in n)))
        w = 1.0 if dot(cross(n, t), dv) >= 0 else -1.0
        self.p.append(p)
        self.n.append(n)
        self.t.append(t + (w,))
        self.uv.append(uv)
        return len(self.p) - 1

    def triangle(self, a, b, c):
        """Adds a triangle wound to face the side its normals face."""
        pa, pb, pc = self.p[a], self.p[b], self.p[c]
        outward = tuple(x + y + z for x, y, z in zip(self.n[a], self.n[b], self.n[c]))
        face = cross(sub(pb, pa), sub(pc, pa))
        if face == (0, 0, 0):
            # No area: displacement may open it into a thin wall, to be seen from either side
            # while the far sides of faces are culled, so it goes in with both windings.
            self.tris += [(a, b, c), (a, c, b)]
            return
        if dot(face, outward) < 0:
            b, c = c, b
        self.tris.append((a, b, c))

    def quad(self, a, b, c, d):
        self.triangle(a, b, c)
        self.triangle(a, c, d)


def grid(mesh, rows, cols, point):
    """A (rows x cols)-cell patch; point(u, v) gives position, normal, du, dv at u, v in 0..1."""
    index = {}
    for j in range(rows + 1):
        for i in range(cols + 1):
            u, v = i / cols, j / rows
            p, n, du, dv = point(u, v)
            index[i, j] = mesh.vertex(p, n, du, dv, (u, v))
    for j in range(rows):
        for i in range(cols):
            mesh.quad(index[i, j], index[i + 1, j], index[i + 1, j + 1], index[i, j + 1])


def plane():
    m = Mesh()
    grid(m, 8, 8, lambda u, v: ((u - 0.5, 0.0, v - 0.5), (0, 1, 0), (1, 0, 0), (0, 0, 1)))
    return m


def cube():
    m = Mesh()
    faces = [  # outward normal, right, up as seen from outside
        ((0, 0, -1), (1, 0, 0), (0, 1, 0)),
        ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
        ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
    ]
    for n, r, up in faces:
        def point(u, v, n=n, r=r, up=up):
            p = tuple(0.5 * a + (u - 0.5) * b + (v - 0.5) * c for a, b, c in zip(n, r, up))
            return p, n, r, up
        grid(m, 3, 3, point)
    return m


def around(u):
    """Longitude of u: 0.5 faces the default camera, the seam u = 0 / 1 lies behind. Both sides of
    the seam get the very same numbers, so that the seam's vertices coincide exactly."""
    phi = 2 * math.pi * ((u % 1.0) - 0.5)
    return math.sin(phi), -math.cos(phi), math.cos(phi), math.sin(phi)  # x, z, dx/dphi, dz/dphi


def sphere(segments=10, rings=5, r=0.5):
    """A UV sphere. Each pole has a vertex per segment, with u at the segment's centre, so that the
    pole's triangles map their segment of the texture evenly about it (the preview's tessellation
    then interpolates u there by longitude, see KMeshTessellation); between the poles the rows of
    vertices are a grid like the others."""
    m = Mesh()

    def point(u, v):
        j = round(v * rings)
        # Exact at the poles, where every segment has a vertex of its own at the same point.
        lat = math.pi * (v - 0.5)
        cos_lat = 0.0 if j in (0, rings) else math.cos(lat)
        sin_lat = -1.0 if j == 0 else 1.0 if j == rings else math.sin(lat)
        sx, sz, dx, dz = around(u)
        n = (cos_lat * sx, sin_lat, cos_lat * sz)
        dv = (-sin_lat * sx, cos_lat, -sin_lat * sz)
        return tuple(r * a for a in n), n, (dx, 0, dz), dv

    index = {}
    for j in range(1, rings):
        for i in range(segments + 1):
            u, v = i / segments, j / rings
            index[i, j] = m.vertex(*point(u, v), (u, v))
    for j in range(1, rings - 1):
        for i in range(segments):
            m.quad(index[i, j], index[i + 1, j], index[i + 1, j + 1], index[i, j + 1])
    for i in range(segments):
        u = (i + 0.5) / segments
        m.triangle(m.vertex(*point(u, 0.0), (u, 0.0)), index[i + 1, 1], index[i, 1])
        m.triangle(m.vertex(*point(u, 1.0), (u, 1.0)), index[i, rings - 1], index[i + 1, rings - 1])
    return m


def cylinder(sides=16, r=0.5, h=1.0):
    m = Mesh()

    def side(u, v):
        sx, sz, dx, dz = around(u)
        return (r * sx, h * (v - 0.5), r * sz), (sx, 0, sz), (dx, 0, dz), (0, 1, 0)

    grid(m, 1, sides, side)
    for top in (True, False):
        y = h / 2 if top else -h / 2
        n, up = ((0, 1, 0), (0, 0, 1)) if top else ((0, -1, 0), (0, 0, -1))
        centre = m.vertex((0, y, 0), n, (1, 0, 0), up, (0.5, 0.5))
        rim = []
        for i in range(sides + 1):
            sx, sz, _, _ = around(i / sides)
            p = (r * sx, y, r * sz)
            uv = (0.5 + p[0] / (2 * r), 0.5 + (p[2] if top else -p[2]) / (2 * r))
            rim.append(m.vertex(p, n, (1, 0, 0), up, uv))
        for i in range(sides):
            m.triangle(centre, rim[i], rim[i + 1])
    return m


def torus(segments=12, tube=8, R=0.35, r=0.15):
    m = Mesh()

    def point(u, v):
        sx, sz, dx, dz = around(u)
        psi = 2 * math.pi * (v % 1.0) + math.pi  # the seam v = 0 / 1 runs round the inside
        ring = R + r * math.cos(psi)
        n = (math.cos(psi) * sx, math.sin(psi), math.cos(psi) * sz)
        p = (ring * sx, r * math.sin(psi), ring * sz)
        dv = (-math.sin(psi) * sx, math.cos(psi), -math.sin(psi) * sz)
        return p, n, (dx, 0, dz), dv

    grid(m, tube, segments, point)
    return m


def write(name, mesh):
    # Into glTF's space: x mirrored with the windings and the bitangent's handedness, v from the top.
    positions = [(-x, y, z) for x, y, z in mesh.p]
    normals = [(-x, y, z) for x, y, z in mesh.n]
    tangents = [(-x, y, z, -w) for x, y, z, w in mesh.t]
    uvs = [(u, 1 - v) for u, v in mesh.uv]
    blob = bytearray()
    views, accessors = [], []

    def add(values, fmt, ctype, gltf_type, target, bounds=False):
        while len(blob) % 4:
            blob.append(0)
        offset = len(blob)
        for v in values:
            blob.extend(struct.pack("<" + fmt, *v))
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset, "target": target})
        accessor = {"bufferView": len(views) - 1, "componentType": ctype, "count": len(values), "type": gltf_type}
        if bounds:
            accessor["min"] = [round(min(v[k] for v in values), 6) for k in range(3)]
            accessor["max"] = [round(max(v[k] for v in values), 6) for k in range(3)]
        accessors.append(accessor)
        return len(accessors) - 1

    attributes = {
        "POSITION": add(positions, "3f", 5126, "VEC3", 34962, bounds=True),
        "NORMAL": add(normals, "3f", 5126, "VEC3", 34962),
        "TANGENT": add(tangents, "4f", 5126, "VEC4", 34962),
        "TEXCOORD_0": add(uvs, "2f", 5126, "VEC2", 34962),
    }
    indices = add([(a, c, b) for a, b, c in mesh.tris], "3H", 5123, "SCALAR", 34963)
    accessors[indices]["count"] = 3 * len(mesh.tris)
    gltf = {
        "asset": {"version": "2.0", "generator": "Kiln scripts/make-preview-meshes.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [{"attributes": attributes, "indices": indices, "mode": 4}]}],
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".gltf"), "w") as f:
        json.dump(gltf, f, indent=1)
        f.write("\n")
    print(f"{name}: {len(mesh.p)} vertices, {len(mesh.tris)} triangles")


if __name__ == "__main__":
    for name, make in [("Plane", plane), ("Cube", cube), ("Sphere", sphere), ("Cylinder", cylinder),
                       ("Torus", torus)]:
        write(name, make())
