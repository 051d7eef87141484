#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the page's folder a whole installable web app: the pack with its index, the manifest and
its icons, and the service worker stamped with the build's content hash.

    scripts/web-site.py SITE_FOLDER PACK_FOLDER NOBBELO_BINARY ICON_FOLDER

SITE_FOLDER holds the page and its program (index.html, nobbelo.js, nobbelo.wasm); ICON_FOLDER is
the asset generator's icon theme folder (<n>x<n>/apps/*.png). Every address in the site is
relative, so that any static server can host the folder at any path.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(os.path.dirname(HERE), "web")
COPIED = ["install.js", "manifest.webmanifest"]
ICON_SIZES = [192, 512]
WORKER = "service-worker.js"
PACK = "assets"  # the pack's folder in the site, and in the page's program /site/assets


def file_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def app_files(site):
    """Every file of the site but the pack's and the worker itself, with its hash, in order."""
    out = []
    for folder, dirs, names in os.walk(site):
        rel = os.path.relpath(folder, site)
        dirs[:] = sorted(d for d in dirs if not (rel == "." and d == PACK))
        for name in sorted(names):
            path = os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")
            if path != WORKER:
                out.append([path, file_hash(os.path.join(site, path))])
    out.append([PACK + "/index.json", file_hash(os.path.join(site, PACK, "index.json"))])
    return out


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def icon(icons, size):
    folder = os.path.join(icons, "%dx%d" % (size, size), "apps")
    names = sorted(n for n in os.listdir(folder) if n.endswith(".png")) if os.path.isdir(folder) else []
    if not names:
        sys.exit("web-site: no %dx%d icon in %s" % (size, size, icons))
    return os.path.join(folder, names[0])


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    site, pack, binary, icons = sys.argv[1:]
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit("web-site: %s holds no page (index.html)" % site)

    # The pack by hard links where the file system allows: 51 MB need not be copied on every build.
    shutil.rmtree(os.path.join(site, PACK), ignore_errors=True)
    shutil.copytree(pack, os.path.join(site, PACK), ignore=shutil.ignore_patterns(".*"), copy_function=link_or_copy)
    subprocess.run([sys.executable, os.path.join(HERE, "web-pack.py"), binary, pack,
                    os.path.join(site, PACK, "index.json")], check=True)
    for name in COPIED:
        shutil.copyfile(os.path.join(WEB, name), os.path.join(site, name))
    os.makedirs(os.path.join(site, "icons"), exist_ok=True)
    for size in ICON_SIZES:
        shutil.copyfile(icon(icons, size), os.path.join(site, "icons", "%d.png" % size))

    files = app_files(site)
    build = hashlib.sha256(json.dumps(files).encode()).hexdigest()[:16]
    with open(os.path.join(WEB, WORKER)) as f:
        worker = f.read()
    for name, value in [("BUILD", build), ("APP_FILES", files), ("PACK", PACK)]:
        worker = worker.replace('"@%s@"' % name, json.dumps(value))
    with open(os.path.join(site, WORKER), "w") as f:
        f.write(worker)
    with open(os.path.join(site, PACK, "index.json")) as f:
        packed = len(json.load(f)["files"])
    print("web-site: build %s, %d app files, %d pack files" % (build, len(files), packed))


if __name__ == "__main__":
    main()
