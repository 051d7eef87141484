# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays the memory game by sight, as a child would, in two packages and two languages.

From home to the game selection of the package (the carousel flicked to it), the memory button;
then every level: the pictures the preview shows are remembered by where they lie, known pairs
are turned at once, unknown cards one by one; a pair that does not match is watched turning back.
Each level is played to its celebration and the new deal that follows it, then the next level's
button is pressed; at the end the exit button leads back to the game selection.

    python3 memory_player.py NOBBELO_BINARY ASSET_FOLDER
"""

import sys

from menu_player import game_buttons, game_buttons_shown, home_menu, poster_in_middle, tap_exit
from nobbelo_player import NotSeen, Player

BACKS = "images/memory/in-game/ingame-card-back-*.png"
BADGE = "images/hud/level-complete-badge.png"
LEVELS = [(4, "easy"), (6, "medium"), (8, "hard")]


def place(thing):
    """A card's place: the centre of its box, which its tilt does not move."""
    return (round(thing.x), round(thing.y))


def near(a, b):
    return abs(a[0] - b[0]) <= 2 and abs(a[1] - b[1]) <= 2


class Table:
    """What the player knows of the cards: their places, and the picture seen at each."""

    def __init__(self, p, package, cards):
        self.p = p
        self.pictures = "images/memory/%s/%s-memory-*.png" % (package, package)
        self.cards = cards
        self.places = []
        self.seen = {}  # place -> picture path
        self.found = set()  # places of the pairs found

    def pictures_at(self, things):
        return {place(t): t.path for t in self.p.find(things, path=self.pictures)}

    def watch_preview(self, remember):
        """Waits for the deal to land, then watches every card turn up and down again; a child
        who does not `remember` what it showed has to find the pairs by turning cards."""
        backs = self.p.wait_until_still(path=BACKS, still_ms=200)
        if len(backs) != self.cards:
            raise NotSeen("expected %d cards, saw %s" % (self.cards, backs))
        self.places = [place(t) for t in backs]

        def preview_over(things):
            for where, path in self.pictures_at(things).items():
                self.seen[self.card_at(where)] = path
            backs = self.p.find(things, path=BACKS)
            return len(self.seen) == self.cards and len(backs) == self.cards and not self.pictures_at(things)

        self.p.wait_until(preview_over, timeout_ms=15000, step_ms=50, what="the preview")
        if not remember:
            self.seen = {}

    def card_at(self, where):
        for card in self.places:
            if near(card, where):
                return card
        raise NotSeen("no card at %s (cards at %s)" % (where, self.places))

    def turn(self, card):
        """Taps a face-down card until its picture shows; returns the picture."""

        def shown(things):
            for where, path in self.pictures_at(things).items():
                if near(where, card):
                    return path
            return None

        shown.__doc__ = "the picture at %s" % (card,)
        path = self.p.tap_until(card_thing(self.p, card), shown, timeout_ms=5000)
        self.seen[card] = path
        return path

    def known_pair(self):
        left = [c for c in self.places if c not in self.found]
        for i, a in enumerate(left):
            for b in left[i + 1 :]:
                if self.seen.get(a) and self.seen.get(a) == self.seen.get(b):
                    return a, b
        return None

    def play(self):
        """Turns pairs until every card is face up."""
        while len(self.found) < self.cards:
            pair = self.known_pair()
            if pair:
                a, b = pair
            else:
                a = next(c for c in self.places if c not in self.found and c not in self.seen)
                self.turn(a)
                b = next((c for c in self.places if c != a and c not in self.found and self.seen.get(c) == self.seen[a]),
                         None)
                b = b or next(c for c in self.places if c != a and c not in self.found)
                self.turn(b)
                if self.seen[a] != self.seen[b]:
                    self.watch_turning_back(a, b)
                    continue
            if pair:
                self.turn(a)
                self.turn(b)
            self.found.update([a, b])
            # The pair jumps and shrinks back; the cards take touches again once it is still.
            self.p.wait_until_still(path=self.pictures, still_ms=300, timeout_ms=4000)

    def watch_turning_back(self, a, b):
        def backs_again(things):
            return all(any(near(place(t), c) for t in self.p.find(things, path=BACKS)) for c in (a, b))

        backs_again.__doc__ = "both cards turned back"
        self.p.wait_until(backs_again, timeout_ms=4000, step_ms=50, what="the miss turned back")
        self.p.wait_until_still(path=BACKS, still_ms=300)


def card_thing(p, card):
    found = [t for t in p.dump() if t.path and near(place(t), card) and t.path.startswith("images/memory/in-game/")]
    backs = [t for t in found if "card-back" in t.path]
    if not backs:
        raise NotSeen("no face-down card at %s" % (card,))
    return backs[0]


def play_level(p, package, cards, remember):
    table = Table(p, package, cards)
    table.watch_preview(remember)
    table.play()
    p.wait_for(path=BADGE, timeout_ms=8000)
    # The celebration ends in a new deal of the same level.
    p.wait_until_gone(path=BADGE, timeout_ms=8000)
    p.wait_until_gone(path=table.pictures, timeout_ms=4000)
    backs = p.wait_until_still(path=BACKS, still_ms=200, timeout_ms=6000)
    if len(backs) != cards:
        raise NotSeen("the new deal has %d cards, not %d" % (len(backs), cards))


def choose(p, language, package):
    """The game selection of a package: the carousel flicked until it is in the middle."""
    p.tap_until(home_menu(p, language), p.scene_comes("package_select"))
    p.tap_until(poster_in_middle(p, language, package), game_buttons_shown)
    p.tap_until(game_buttons(p)["images/menu/button-memory-game.png"], p.scene_comes("memory_game"))


def play(binary, assets, language, package):
    with Player(binary, assets=assets, language=language) as p:
        choose(p, language, package)
        for number, (cards, name) in enumerate(LEVELS):
            if number > 0:
                button = p.wait_for(path="images/memory/in-game/memory-game-button-%s.png" % name)
                p.tap_until(button, p.scene_comes("memory_game"))
            play_level(p, package, cards, remember=number != 1)
        tap_exit(p, p.scene_comes("package_select"))
        code = p.quit()
        if code != 0:
            raise AssertionError("exit code %d" % code)
        spoken = [j["path"] for j in p.events("sound", op="play")]
        complete = "sounds_%s/%s_dolphin_memory_complete.mp3" % (language, language)
        if spoken.count(complete) != len(LEVELS):
            raise AssertionError("expected %s once a level, heard %s" % (complete, spoken.count(complete)))
        return p.scenes()


def main():
    binary, assets = sys.argv[1], sys.argv[2]
    for language, package in [("dk", "bear"), ("se", "forest")]:
        scenes = play(binary, assets, language, package)
        print("%s %s: %s" % (language, package, " > ".join(scenes)))


if __name__ == "__main__":
    main()
