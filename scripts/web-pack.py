#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the web app's pack index: every file of the pack with its size and content hash, and per
language what each screen opens, learned from headless walks of the app.

    scripts/web-pack.py NOBBELO_BINARY PACK_FOLDER OUT_FILE

The page fetches a screen's files before it shows the screen, the first screen's before the first
frame, and the rest in the background in the order of the walk (the order a child meets the
screens). Each walk runs the native app headless with --trace-files, which names every file of the
pack the app resolves: a file belongs to the scene that was on screen when it was asked for, or to
the scene that came in the same frame (a scene asks for its files as it is built, before the change
is on the trace).
"""

import hashlib
import json
import os
import subprocess
import sys

# The menus' places (content points), as a finger finds them: home's middle, the carousel's
# middle poster and its flick, and the four game buttons of the game selection.
HOME_TAP = "tap 240 160"
FLICK = "drag 300 160 200 160 200"
POSTER_TAP = "tap 240 140"
GAMES = [
    ("tap 375 50", 2700),  # shapes
    ("tap 80 145", 6000),  # sing-along
    ("tap 340 220", 6500),  # memory
    ("tap 400 140", 5600),  # jigsaw
]
PACKAGES = 4


def walk_script(language_screen):
    """Every screen of every package, in the order a child is likely to meet them."""
    lines = []
    if language_screen:
        lines += ["wait 1500", "tap 120 160", "wait 1000"]  # the first language's bubble
    lines += ["wait 1900", HOME_TAP, "wait 11100", HOME_TAP, "wait 1500"]  # splash, home, carousel
    for package in range(PACKAGES):
        if package:
            lines += [FLICK, "wait 700"]
        lines += [POSTER_TAP, "wait 1500"]
        for tap, settle in GAMES:
            lines += [tap, "wait %d" % settle, "key back up", "wait 1500"]
        lines += ["key back up", "wait 1000"]  # the poster back into the ring
    lines += ["key back up", "wait 1500", "quit"]
    return "\n".join(lines) + "\n"


def learn(binary, pack, language, files):
    """[(scene, [files in the order first asked for])] of one walk, scenes in their order."""
    command = [binary, "--headless", "--seed", "7", "--assets", pack, "--language", language,
               "--script", "-", "--trace", "-", "--trace-files"]
    run = subprocess.run(command, input=walk_script(language == "all"), capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("web-pack: the walk in %s failed (%d): %s" % (language, run.returncode, run.stderr[-2000:]))
    lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    screens = []  # (scene, [files]) in the order shown
    waiting = []  # (t, file) asked for since the last scene line
    for line in lines:
        if line.get("ev") == "file" and line["path"] in files:
            waiting.append((line["t"], line["path"]))
        elif line.get("ev") == "scene":
            # What came in the scene's own frame was its building; before that, the last scene's.
            if screens:
                screens[-1][1].extend(f for t, f in waiting if t < line["t"])
                built = [f for t, f in waiting if t >= line["t"]]
            else:
                built = [f for _, f in waiting]  # start-up's files come with the first screen
            screens.append((line["name"], built))
            waiting = []
    if screens:
        screens[-1][1].extend(f for _, f in waiting)
    return screens


def per_scene(screens):
    """{scene: files} over the visits, each file once, and the scenes in their first order."""
    scenes, order = {}, []
    for name, files in screens:
        if name not in scenes:
            scenes[name] = []
            order.append(name)
        seen = set(scenes[name])
        for f in files:
            if f not in seen:
                scenes[name].append(f)
                seen.add(f)
    return scenes, order


def pack_files(pack):
    """{path: {"size", "hash"}} of every file of the pack (its own paths, "/" between folders)."""
    out = {}
    for folder, dirs, names in os.walk(pack):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(names):
            if name.startswith("."):
                continue
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()[:16]
            out[os.path.relpath(full, pack).replace(os.sep, "/")] = {"size": os.path.getsize(full), "hash": digest}
    return out


def languages_of(files):
    return sorted({path.split("/")[0].split("_", 1)[1] for path in files if "_" in path.split("/")[0]})


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    binary, pack, out = sys.argv[1:]
    files = pack_files(pack)
    screens = {}
    for language in ["all"] + languages_of(files):
        scenes, order = per_scene(learn(binary, pack, language, files))
        if not order:
            sys.exit("web-pack: the walk in %s showed no scene" % language)
        screens[language] = {"order": order, "scenes": scenes}
    index = {"files": files, "screens": screens}
    with open(out, "w") as f:
        json.dump(index, f, separators=(",", ":"), sort_keys=True)


if __name__ == "__main__":
    main()
