# SPDX-License-Identifier: GPL-3.0-or-later
"""The kiosk (--kiosk) as a child and an adult meet it, through the window's close request (the
script's `close`, which is what the close button and Alt+F4 send):

- on the language screen the back key and the close request leave the app running;
- at home the close request opens the parental gate; a second one while it is up changes
  nothing; the back key closes the gate and the app runs on;
- the next close request opens the gate again, a swipe in a wrong direction leaves the app
  running; the adult's two-finger swipe in the gate's direction does not end it either, nor a
  wrong code; the swipe followed by the administrator's code (from --kiosk-code-file) and Enter
  ends the app with code 0;
- --kiosk without a readable code file does not start;
- without --kiosk the close request ends the app at once, as it always has.

    python3 kiosk_player.py NOBBELO_BINARY ASSET_FOLDER
"""

import math
import os
import re
import subprocess
import sys
import tempfile

from nobbelo_player import AppEnded, NotSeen, Player

BACKDROP = "images/parental_gate/fade.png"
SONG_BUTTON = "images_dk/menu/menu-song-btn-dk.png"


def still_running(p):
    """Raises when the app has ended: a dump comes back only from a running app."""
    p.wait(500)
    p.dump()


def ends_by_itself(p, within_ms):
    """Waits in the app's time; passes when the app ends before the wait does."""
    p.wait(within_ms)
    try:
        p.dump()
    except AppEnded:
        return
    raise NotSeen("the app was still running %d ms later" % within_ms)


def gate_angles(p):
    return [float(m.group(1)) for j in p.events("log") for m in [re.search(r"correct angle: (-?[\d.]+)", j["text"])] if m]


def two_finger_swipe(p, angle, length=200, steps=12):
    """Two fingers side by side across the middle, `length` points at `angle` degrees (0 to the
    right, 90 up), a move every frame."""
    dx, dy = math.cos(math.radians(angle)) * length, -math.sin(math.radians(angle)) * length
    starts = [(240 - dx / 2 + ox, 160 - dy / 2 + oy) for ox, oy in ((-dy * 0.15, dx * 0.15), (dy * 0.15, -dx * 0.15))]
    for finger, (x, y) in enumerate(starts, 1):
        p.touch("began", x, y, finger)
    p.wait(17)
    for step in range(1, steps + 1):
        for finger, (x, y) in enumerate(starts, 1):
            p.touch("moved", x + dx * step / steps, y + dy * step / steps, finger)
        p.wait(17)
    for finger, (x, y) in enumerate(starts, 1):
        p.touch("ended", x + dx, y + dy, finger)


CODE = "27182818"


def code_file(folder):
    path = os.path.join(folder, "kiosk-code")
    with open(path, "w") as f:
        f.write(CODE + "\n")
    return path


def type_code(p, code):
    for digit in code + "\n":
        name = "enter" if digit == "\n" else digit
        p.key(name, "down")
        p.key(name, "up")
        p.wait(17)


def language_screen(binary, assets, code):
    with Player(binary, assets=assets, language="all", args=["--kiosk", "--kiosk-code-file", code]) as p:
        p.wait_for_scene("SceneLanguage")
        p.back()
        still_running(p)
        p.send("close")
        still_running(p)
        if p.find(path=BACKDROP):
            raise NotSeen("a gate on the language screen")
        if p.quit() != 0:
            raise AssertionError("the kiosk's run on the language screen did not end cleanly")


def home_and_gate(binary, assets, code):
    with Player(binary, assets=assets, language="dk", args=["--kiosk", "--kiosk-code-file", code]) as p:
        p.wait_until_still(timeout_ms=20000, path=SONG_BUTTON)
        p.back()
        still_running(p)

        p.send("close")
        p.wait_for(path=BACKDROP)
        p.send("close")  # the second click: the same gate stays
        still_running(p)
        if len(gate_angles(p)) != 1:
            raise AssertionError("a second close request opened the gate again: %s" % gate_angles(p))
        p.back()  # the gate's own way out: cancelled, the app runs on
        p.wait_until_gone(path=BACKDROP)
        still_running(p)

        p.send("close")
        p.wait_for(path=BACKDROP)
        angle = gate_angles(p)[-1]
        two_finger_swipe(p, angle + 180)  # the wrong way
        p.wait(1500)
        p.wait_for(path=BACKDROP)
        two_finger_swipe(p, angle)  # the adult's swipe: the gate closes 1000 ms later
        p.wait(1500)
        still_running(p)
        type_code(p, "1" + CODE)  # a wrong code: the app runs on, and the gate is wanted again
        still_running(p)

        p.send("close")
        p.wait_for(path=BACKDROP)
        two_finger_swipe(p, gate_angles(p)[-1])
        p.wait(1500)
        type_code(p, CODE)  # the administrator's code: the app ends
        ends_by_itself(p, 500)
        code = p.close()
        if code != 0:
            raise AssertionError("the kiosk ended with exit code %s" % code)


def without_kiosk(binary, assets):
    with Player(binary, assets=assets, language="dk") as p:
        p.wait_for(path=SONG_BUTTON, timeout_ms=20000)
        p.send("close")
        ends_by_itself(p, 100)
        if p.close() != 0:
            raise AssertionError("the close request did not end the app with code 0")


def without_code(binary, assets, folder):
    """--kiosk needs the code's file, and a file that holds no code is refused: no kiosk without a
    way out for the adult."""
    bad = os.path.join(folder, "bad-code")
    with open(bad, "w") as f:
        f.write("12\n")
    for args in (["--kiosk"], ["--kiosk", "--kiosk-code-file", bad],
                 ["--kiosk", "--kiosk-code-file", os.path.join(folder, "absent")]):
        run = subprocess.run([binary, "--headless", "--assets", assets, "--duration", "100"] + args,
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 2 or "kiosk" not in run.stderr:
            raise AssertionError("%s: exit %s, %r" % (args, run.returncode, run.stderr))
        # The folder's random name may hold the digits itself.
        if "12" in run.stderr.replace(folder, ""):
            raise AssertionError("the code file's content was shown: %r" % run.stderr)


def main(binary, assets):
    with tempfile.TemporaryDirectory() as folder:
        code = code_file(folder)
        language_screen(binary, assets, code)
        home_and_gate(binary, assets, code)
        without_code(binary, assets, folder)
    without_kiosk(binary, assets)
    print("kiosk: the close request waits for the gate's swipe and the code; the back key never ends the app")


if __name__ == "__main__":
    main(*sys.argv[1:3])
