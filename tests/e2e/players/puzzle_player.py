# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the jigsaw by sight: in each package named (the bear's by default), a picture of 4, one of 6
and one of 9 pieces, each to the celebration and the next picture, and back to the carousel.

From home to the carousel, the package's poster flicked to the middle and its jigsaw button. In the game it reads
the board's faint picture (where the finished picture lies) and each piece's bevel, whose picture
names its tile ("images/puzzle/in-game/tile7-bevel.png": a top edge). The number of bevels gives
the grid, the tile its cell, and so its home on the board. It drags every piece that has come to
rest in the tray onto its home, checks that it snapped there, and once the picture is whole waits
for the celebration and the next picture, which must be another one. Then the 6-pieces button, a
picture of six, the 9-pieces button, a picture of nine, and back to the game selection.

    python3 puzzle_player.py NOBBELO_BINARY ASSET_FOLDER [PACKAGE...]
"""

import re
import sys

from menu_player import home_menu, leave_game, poster_in_middle
from nobbelo_player import Player

JIGSAW_BUTTON = "images/menu/button-jigsaw-game.png"
PIECES_BUTTON = "images/puzzle/in-game/jigsaw-game-button-%d-pieces.png"
BADGE = "images/hud/level-complete-badge.png"
BOARD_FRAME = "images/puzzle/in-game/in-game-frame.png"
BEVEL = re.compile(r"images/puzzle/in-game/tile(\d)-bevel\.png$")
PICTURE = re.compile(r"images/puzzle/(\w+)/jigsaw-(\d)\.png$")
LANGUAGE = "dk"
PICTURE_SIZE = 288
TRAY_X = 60

# By the number of pieces: rows, columns and the tiles row by row.
GRIDS = {
    4: (2, 2, [1, 4, 2, 3]),
    6: (2, 3, [1, 7, 4, 2, 5, 3]),
    9: (3, 3, [1, 7, 4, 8, 9, 6, 2, 5, 3]),
}


def label(thing):
    return thing.path or thing.name or ""


def bevels(things):
    """Tile number -> the bevel of that piece."""
    out = {}
    for t in things:
        m = BEVEL.search(label(t))
        if m:
            out[int(m.group(1))] = t
    return out


def the_picture(things):
    """(package, number, faint copy) of the board's picture, when it is on screen (the pieces'
    windows name the same picture, at full opacity)."""
    for t in things:
        m = PICTURE.search(label(t))
        if m and t.alpha < 0.5:
            return m.group(1), int(m.group(2)), t
    return None


def homes(picture, count):
    """Tile -> where that piece's centre lies in the finished picture."""
    rows, columns, tiles = GRIDS[count]
    cell_w, cell_h = PICTURE_SIZE / columns, PICTURE_SIZE / rows
    left, top = picture.x - PICTURE_SIZE / 2, picture.y - PICTURE_SIZE / 2
    return {
        tiles[r * columns + c]: (left + (c + 0.5) * cell_w, top + (r + 0.5) * cell_h)
        for r in range(rows)
        for c in range(columns)
    }


def near(thing, point, within):
    return abs(thing.x - point[0]) <= within and abs(thing.y - point[1]) <= within


def covered(things, x, y):
    """Whether a character of the HUD lies over the point: the dolphin greets the child from the
    bottom left, over the tray's lowest piece, and takes a touch there itself."""
    return any(t.contains(x, y) for t in things if (t.name or "").startswith(("dolphin", "dira")))


def at_rest_in_tray(p, home):
    """The pieces that lie still in the tray, not home and not under a character: two looks 200 ms
    apart agree."""

    def resting(things):
        return {
            tile: b
            for tile, b in bevels(things).items()
            if abs(b.x - TRAY_X) < 1 and not near(b, home[tile], 3) and not covered(things, b.x, b.y)
        }

    while True:
        first = p.wait_until(resting, timeout_ms=15000, what="a piece at rest in the tray")
        p.wait(200)
        again = resting(p.dump())
        if again and all(tile in again and near(again[tile], (b.x, b.y), 0.01) for tile, b in first.items()):
            return again


def play_picture(p, count):
    """Puts every piece home; returns the picture (package, number)."""
    p.wait_until_still(path=BOARD_FRAME)  # the board has slid in
    package, number, faint = p.wait_until(the_picture, what="the board's picture")
    pieces = bevels(p.dump())
    if len(pieces) != count:
        raise AssertionError("%d pieces on the board, not %d" % (len(pieces), count))
    home = homes(faint, count)
    placed = set()
    while len(placed) < count:
        for tile, bevel in sorted(at_rest_in_tray(p, home).items()):
            if covered(p.dump(), bevel.x, bevel.y):
                break  # a character came over it meanwhile: look again
            p.drag(bevel, home[tile], ms=400)
            p.wait(300)
            now = bevels(p.dump())[tile]
            # Snapped home: the faint copy lies 1/3 point off the pieces' own centre line.
            if not near(now, home[tile], 1):
                raise AssertionError("the piece of tile %d was dropped home but lies at %s" % (tile, now))
            placed.add(tile)
    return package, number


def next_picture(p, before, since):
    """The celebration, then another picture: the scenes that follow the first `since`."""
    p.wait_for(path=BADGE, timeout_ms=15000)
    reloaded = p.wait_for_scene("reload_helper", timeout_ms=15000, since=since)
    p.wait_for_scene("puzzle_game", since=reloaded)
    after = p.wait_until(the_picture, what="the next picture")
    if after[1] == before[1]:
        raise AssertionError("the same picture twice: %s %d" % before)
    return after[:2]


def choose_pieces(p, count):
    button = p.wait_until_still(path=PIECES_BUTTON % count)[0]
    reloaded = p.tap_until(button, p.scene_comes("reload_helper"), timeout_ms=15000, retry_ms=5000)
    p.wait_for_scene("puzzle_game", since=reloaded)


def play_package(p, package):
    """From the carousel: the package's jigsaw at 4, 6 and 9 pieces, and back to the carousel."""
    poster = poster_in_middle(p, LANGUAGE, package)
    p.tap_until(poster, lambda things: bool(p.find(things, path=JIGSAW_BUTTON)))
    p.tap_until(p.wait_until_still(path=JIGSAW_BUTTON)[0], p.scene_comes("puzzle_game"))

    played = []
    for count in [4, 6, 9]:
        if count != 4:
            choose_pieces(p, count)
        shown = p.scene_count()
        picture = play_picture(p, count)
        if picture[0] != package:
            raise AssertionError("a picture of %s in the %s package" % (picture, package))
        following = next_picture(p, picture, shown)
        played.append("%d pieces: %s %d, then %d" % (count, picture[0], picture[1], following[1]))

    leave_game(p, JIGSAW_BUTTON)
    return played


def main():
    binary, assets = sys.argv[1], sys.argv[2]
    packages = sys.argv[3:] or ["bear"]
    with Player(binary, assets=assets, language=LANGUAGE) as p:
        p.tap_until(home_menu(p, LANGUAGE), p.scene_comes("package_select"))
        played = [game for package in packages for game in play_package(p, package)]
        code = p.quit()
        if code != 0:
            raise AssertionError("exit code %d" % code)
        print("; ".join(played))


if __name__ == "__main__":
    main()
