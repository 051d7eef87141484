# SPDX-License-Identifier: GPL-3.0-or-later
"""An update from one build to the next: build B is build A with another page and one pack file
changed, made as the build makes a site; webapp_test.js update serves A, then B in its place.

    python3 webapp_update_test.py SITE_FOLDER ASSET_FOLDER NOBBELO_BINARY ICON_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WEB_SITE = os.path.join(HERE, "..", "..", "scripts", "web-site.py")
CHANGED = "sounds/sfx_button_01.mp3"  # home's, opened before the first frame


def main():
    site, assets, binary, icons = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="nobbelo-update-")
    try:
        site_b, pack_b = os.path.join(work, "site"), os.path.join(work, "pack")
        shutil.copytree(site, site_b, ignore=shutil.ignore_patterns("assets"))
        shutil.copytree(assets, pack_b, copy_function=os.link, ignore=shutil.ignore_patterns(".*"))
        changed = os.path.join(pack_b, CHANGED)
        with open(changed, "rb") as f:
            data = f.read()
        os.remove(changed)  # a link to the first build's file
        with open(changed, "wb") as f:
            f.write(data + bytes(417))  # padding after the last frame: the same sound, other bytes
        page = os.path.join(site_b, "index.html")
        with open(page) as f:
            text = f.read()
        with open(page, "w") as f:
            f.write(text.replace("</body>", "<!-- the second build -->\n</body>"))
        subprocess.run([sys.executable, WEB_SITE, site_b, pack_b, binary, icons], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["node", os.path.join(HERE, "webapp_test.js"), "update", site, site_b, CHANGED], check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
