# SPDX-License-Identifier: GPL-3.0-or-later
"""The sing-along's player: from home to the music game by sight, then as a child would play it.

It waits for the song's video to come on, plays every instrument while it runs, watches the video
to its end, finds the replay button that pops up and taps it, sees the video come back from its
start, plays the instruments again and leaves through the exit button: the video goes with the
scene and the package's song plays again in the game selection.

    python3 sing_player.py NOBBELO_BINARY ASSET_FOLDER
"""

import sys

from menu_player import EXIT_BUTTON, game_buttons, home_menu, middle_poster
from nobbelo_player import NotSeen, Player

INSTRUMENTS = "images/sing/music-game-instrument-*.png"
REPLAY = "images/sing/music-game-replay-button.png"
VIDEO_LONGEST_MS = 120000


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def video_shown(language):
    def shown(things):
        return [t for t in things if t.kind == "video" and (t.path or "").startswith("images_%s/sing/" % language)]

    shown.__doc__ = "the song's video"
    return shown


def play_instruments(p):
    """Taps every instrument; each one's sound starts, and none stops the video."""
    instruments = p.wait_until_still(path=INSTRUMENTS)
    expect(len(instruments) == 7, "seven instruments, saw %s" % instruments)
    for instrument in instruments:
        before = len(p.events("sound", op="play"))
        p.tap(instrument)
        p.wait(100)
        p.dump()
        started = [j["path"] for j in p.events("sound", op="play")[before:]]
        expect(any(path.startswith("sounds/sfx_") for path in started), "%s played %s" % (instrument, started))


def video_ops(p):
    return [j["op"] for j in p.events("video")]


def play(binary, assets, language):
    with Player(binary, assets=assets, language=language) as p:
        p.tap_until(home_menu(p, language), p.scene_comes("package_select"))
        p.tap_until(middle_poster(p, language), lambda things: len(p.find(things, path="images/menu/button-*-game.png")) == 4)
        p.tap_until(game_buttons(p)["images/menu/button-music-game.png"], p.scene_comes("play_song"))

        # The dolphin's line, half a second, then the video in the TV frame.
        video = p.wait_until(video_shown(language), timeout_ms=10000, what="the video")[0]
        package = video.path.rsplit("-", 1)[1][: -len(".mp4")]
        frame = p.find_one(path="images/sing/music-game-tv-frame.png")
        expect(frame.contains(video.x, video.y) and video.w < frame.w, "the video lies inside the TV frame")
        play_instruments(p)
        expect(p.find(p.dump(), kind="video"), "the instruments stopped the video")

        # To its end: the video goes and the replay button pops up.
        p.wait_until(lambda things: not video_shown(language)(things), VIDEO_LONGEST_MS, 500, "the video's end")
        expect("end" in video_ops(p), "the video ended without its end: %s" % video_ops(p))
        replay = p.wait_until_still(path=REPLAY)[0]
        expect(abs(replay.x - 240) < 1 and abs(replay.y - 160) < 1, "the replay button in the middle: %s" % replay)

        before = len(video_ops(p))
        p.tap_until(replay, video_shown(language))
        expect(video_ops(p)[before:][:3] == ["show", "seek", "play"], "the replay: %s" % video_ops(p)[before:])
        play_instruments(p)

        # Leaving: back in the game selection, the video gone and the package's song again.
        sounds_before = len(p.events("sound", op="play"))
        p.tap_until(p.wait_for(path=EXIT_BUTTON), p.scene_comes("package_select"))
        p.wait(1500)
        things = p.dump()
        expect(not p.find(things, kind="video"), "the video is still on screen")
        expect("unload" in video_ops(p)[before:], "the video was not unloaded: %s" % video_ops(p))
        song = "sounds_%s/%s_%s_mastered.mp3" % (language, language, package)
        later = [j["path"] for j in p.events("sound", op="play")[sounds_before:]]
        expect(song in later, "the package's song did not come back: %s" % later)
        code = p.quit()
        expect(code == 0, "exit code %d" % code)
        return package


def main():
    binary, assets = sys.argv[1], sys.argv[2]
    for language in ["dk", "se", "no"]:
        try:
            package = play(binary, assets, language)
        except NotSeen as e:
            raise AssertionError("%s: %s" % (language, e)) from None
        print("%s: watched, replayed and left the %s video" % (language, package))


if __name__ == "__main__":
    main()
