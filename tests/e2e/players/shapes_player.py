# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the shape game by sight: two pictures in a row, in two packages.

From home to the carousel, the middle poster (the bear) and its blocks button; in the game it
looks for the piece that has risen from the bottom of the screen (its bevel names its shape,
"images/shapes/star-bevel.png"), drags it onto the slot of that shape and waits for the next; after
the sixth it waits for the next picture, which must be another one, and plays that too. Then back
to the carousel, one poster on (the forest), and the same again.

    python3 shapes_player.py NOBBELO_BINARY ASSET_FOLDER
"""

import re
import sys

from menu_player import home_menu, leave_game, poster_in_middle
from nobbelo_player import Player

BLOCKS_BUTTON = "images/menu/button-blocks-game.png"
BEVEL = re.compile(r"images/shapes/(\w+)-bevel\.png$")
SLOT = re.compile(r"images/shapes/(\w+)-slot\.png$")
PICTURE = re.compile(r"images/shapes/(\w+)/shapematch-(\d)\.png$")
LANGUAGE = "dk"
SCREEN_BOTTOM = 320


def label(thing):
    return thing.path or thing.name or ""


def shaped(things, pattern):
    """The things whose picture matches, by the shape their picture names."""
    out = {}
    for t in things:
        m = pattern.search(label(t))
        if m:
            out.setdefault(m.group(1), []).append(t)
    return out


def on(a, b, within=2):
    return abs(a.x - b.x) <= within and abs(a.y - b.y) <= within


def the_picture(things):
    for t in things:
        m = PICTURE.search(label(t))
        if m:
            return m.group(1), int(m.group(2))
    return None


def piece_in_play(p):
    """The bevel that stands still on screen and not on its slot, with that slot."""

    def waiting(things):
        slots, bevels = shaped(things, SLOT), shaped(things, BEVEL)
        for shape, found in bevels.items():
            for bevel in found:
                slot = slots.get(shape, [None])[0]
                if slot and not on(bevel, slot) and bevel.y + bevel.h / 2 <= SCREEN_BOTTOM + 1:
                    return bevel, slot
        return None

    # Still: two looks 200 ms apart see the piece in the same place.
    while True:
        bevel, _ = p.wait_until(waiting, timeout_ms=15000, what="a piece waiting at the bottom")
        p.wait(200)
        again = waiting(p.dump())
        if again and on(again[0], bevel, 0.01):
            return again


def placed(p):
    things = p.dump()
    slots, bevels = shaped(things, SLOT), shaped(things, BEVEL)
    return sum(1 for shape, found in bevels.items() for b in found if shape in slots and on(b, slots[shape][0]))


def play_picture(p):
    """Places the six pieces of the picture on screen; returns the picture (package, number)."""
    picture = p.wait_until(the_picture, what="a shape picture")
    for n in range(1, 7):
        bevel, slot = piece_in_play(p)
        p.drag(bevel, slot, ms=400)
        p.wait(300)
        if placed(p) != n:
            raise AssertionError("after the drop of the %s, %d pieces in place, not %d" % (label(bevel), placed(p), n))
    return picture


def open_shape_game(p):
    button = p.wait_until_still(path=BLOCKS_BUTTON)[0]
    p.tap_until(button, p.scene_comes("shape_matching"))


def two_pictures(p, package):
    shown = p.scene_count()
    first = play_picture(p)
    reloaded = p.wait_for_scene("reload_helper", timeout_ms=15000, since=shown)
    p.wait_for_scene("shape_matching", since=reloaded)
    p.wait(500)
    second = play_picture(p)
    if first[0] != package or second[0] != package:
        raise AssertionError("pictures of %s and %s in the %s package" % (first, second, package))
    if first == second:
        raise AssertionError("the same picture twice: %s" % (first,))
    return [first, second]


def main():
    binary, assets = sys.argv[1], sys.argv[2]
    with Player(binary, assets=assets, language=LANGUAGE) as p:
        p.tap_until(home_menu(p, LANGUAGE), p.scene_comes("package_select"))

        played = []
        for package in ["bear", "forest"]:
            poster = poster_in_middle(p, LANGUAGE, package)
            p.tap_until(poster, lambda things: bool(p.find(things, path=BLOCKS_BUTTON)))
            open_shape_game(p)
            played += two_pictures(p, package)
            leave_game(p, BLOCKS_BUTTON)

        code = p.quit()
        if code != 0:
            raise AssertionError("exit code %d" % code)
        print("pictures: %s" % ", ".join("%s %d" % picture for picture in played))


if __name__ == "__main__":
    main()
