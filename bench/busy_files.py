#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes what both engines read of the busy scene into a folder: its pictures as PNG files, so that
# both draw the same pixels from the same files, and the description as a Lua table (scene.lua)
# for the peer, which reads no JSON: busy_files.py SCENE.json FOLDER
import json
import math
import os
import struct
import sys
import zlib


def pixels(about):
    w, h = about["width"], about["height"]
    grey = about.get("grey", False)
    r, g, b = about.get("rgb", [255, 255, 255])
    rows = bytearray()
    for y in range(h):
        rows.append(0)  # no filter
        for x in range(w):
            dx, dy = (x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5
            edge = min(max(1 - math.hypot(dx, dy) * 2, 0.0), 1.0) if about["round"] else 1.0
            # Never wholly transparent (nor a mask wholly black): an engine that cuts its quads to
            # what a picture shows would otherwise shade fewer fragments for the same scene.
            v = max(1, int(255 * edge))
            if grey:
                rows += bytes((v, v, v, 255))
            else:
                rows += bytes((int(r * (0.6 + 0.4 * x / w)), int(g * (0.6 + 0.4 * y / h)), b, v))
    return w, h, bytes(rows)


def png(w, h, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")


def lua(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)  # its escapes are also Lua's
    if isinstance(value, list):
        return "{" + ", ".join(lua(v) for v in value) + "}"
    return "{" + ", ".join("[%s] = %s" % (json.dumps(k), lua(v)) for k, v in value.items()) + "}"


def main():
    scene_file, folder = sys.argv[1], sys.argv[2]
    with open(scene_file) as f:
        scene = json.load(f)
    os.makedirs(folder, exist_ok=True)
    for name, about in scene["pictures"].items():
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(*pixels(about)))
    with open(os.path.join(folder, "scene.lua"), "w") as f:
        f.write("return " + lua(scene) + "\n")


if __name__ == "__main__":
    main()
