# SPDX-License-Identifier: GPL-3.0-or-later
"""The first player: walks the menus by sight in every language.

Home (the splash skipped with a tap where it shows), the song button, the package carousel; the
middle poster found by its picture and tapped; the four game buttons found by their pictures;
each game opened and left through the exit button found by its picture; then back to the
carousel and home. With `--language all` it starts on the language screen and picks Danish by the
picture of its bubble.

    python3 menu_player.py NOBBELO_BINARY ASSET_FOLDER
"""

import sys

from nobbelo_player import NotSeen, Player

GAME_BUTTONS = {
    "images/menu/button-music-game.png": "play_song",
    "images/menu/button-memory-game.png": "memory_game",
    "images/menu/button-jigsaw-game.png": "puzzle_game",
    "images/menu/button-blocks-game.png": "shape_matching",
}
EXIT_BUTTON = "images/hud/back-button.png"


def choose_danish(p):
    bubble = p.sheet_frame("images/language/language", "bubble-da")
    p.wait_for(path="images/language/language.png", frame=bubble)
    p.tap_until({"path": "images/language/language.png", "frame": bubble}, p.scene_comes("home"))


def home_menu(p, language):
    """Home, past the splash when it shows; returns the song button."""
    song = "images_%s/menu/menu-song-btn-%s.png" % (language, language)
    p.wait_for(path=song)
    splash = p.find(path="images/splash/splash-background.jpg")
    if splash:
        p.tap(splash[0])
        p.wait_until_gone(path="images/splash/*")
    return p.wait_until_still(path=song)[0]


def middle_poster(p, language):
    posters = p.wait_until_still(path="images_%s/menu/*-page-%s.png" % (language, language))
    return min(posters, key=lambda t: abs(t.x - 240))


def poster_in_middle(p, language, package):
    """Flicks the carousel until the package's poster is in the middle; returns that poster."""
    poster = "images_%s/menu/%s-page-%s.png" % (language, package, language)
    for _ in range(4):
        middle = middle_poster(p, language)
        if middle.path == poster:
            return middle
        p.drag((300, 160), (200, 160), 200)
        p.wait(700)
    raise NotSeen("the %s poster never came to the middle" % package)


def game_buttons(p):
    found = {t.path: t for t in p.wait_until_still(path="images/menu/button-*-game.png")}
    if set(found) != set(GAME_BUTTONS):
        raise NotSeen("the game buttons: expected %s, saw %s" % (sorted(GAME_BUTTONS), sorted(found)))
    return found


def game_buttons_shown(things):
    """the game buttons"""
    return len({t.path for t in things if t.path in GAME_BUTTONS}) == len(GAME_BUTTONS)


def tap_exit(p, done):
    p.tap_until(p.wait_for(path=EXIT_BUTTON), done)


def leave_game(p, game_button):
    """From a game back to the carousel: the game's exit leads to the zoomed poster's game
    selection (where `game_button` shows), whose exit turns the poster back into the carousel."""
    tap_exit(p, p.scene_comes("package_select"))
    p.wait_until_still(path=game_button)
    tap_exit(p, lambda things: not p.find(things, path=game_button))


def walk(binary, assets, language):
    with Player(binary, assets=assets, language=language) as p:
        if language == "all":
            choose_danish(p)
            language = "dk"
        p.tap_until(home_menu(p, language), p.scene_comes("package_select"))

        p.tap_until(middle_poster(p, language), game_buttons_shown)
        for picture, scene in GAME_BUTTONS.items():
            p.tap_until(game_buttons(p)[picture], p.scene_comes(scene))
            tap_exit(p, p.scene_comes("package_select"))

        # The exit turns the zoomed poster back into the carousel (the same scene), then goes home.
        game_buttons(p)
        tap_exit(p, lambda things: not game_buttons_shown(things))
        middle_poster(p, language)
        tap_exit(p, p.scene_comes("home"))
        home_menu(p, language)
        code = p.quit()
        if code != 0:
            raise AssertionError("exit code %d" % code)
        return p.scenes()


def main():
    binary, assets = sys.argv[1], sys.argv[2]
    for language in ["dk", "se", "no", "all"]:
        scenes = walk(binary, assets, language)
        print("%s: %s" % (language, " > ".join(scenes)))


if __name__ == "__main__":
    main()
