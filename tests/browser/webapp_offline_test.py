# SPDX-License-Identifier: GPL-3.0-or-later
"""Offline after a first visit: the site is visited once in Danish, its server stopped, and then
the menu player reaches every screen and the memory player finishes a picture through the page,
which the service worker alone serves.

    python3 webapp_offline_test.py SITE_FOLDER ASSET_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "players"))

import memory_player  # noqa: E402
import menu_player  # noqa: E402

SHIM = os.path.join(HERE, "nobbelo_page_shim.js")


def main():
    site, assets = sys.argv[1], sys.argv[2]
    profile = tempfile.mkdtemp(prefix="nobbelo-offline-")
    try:
        visit = subprocess.run(["node", os.path.join(HERE, "webapp_test.js"), "visit", site, profile],
                               capture_output=True, text=True)
        if visit.returncode != 0:
            raise AssertionError("the first visit failed: " + visit.stderr[-3000:])
        # The server is gone: only the profile's service worker answers at this address.
        os.environ["NOBBELO_PAGE_URL"] = visit.stdout.strip().splitlines()[-1]
        os.environ["NOBBELO_PAGE_PROFILE"] = profile
        scenes = menu_player.walk(SHIM, assets, "dk")
        print("offline, dk: " + " > ".join(scenes))
        for game in ["shape_matching", "play_song", "memory_game", "puzzle_game"]:
            if game not in scenes:
                raise AssertionError("offline, %s was never reached: %s" % (game, scenes))
        scenes = memory_player.play(SHIM, assets, "dk", "bear")
        print("offline, a memory game finished: " + " > ".join(scenes))
    finally:
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
