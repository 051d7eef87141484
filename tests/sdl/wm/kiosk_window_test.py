# SPDX-License-Identifier: GPL-3.0-or-later
"""The kiosk's window under a real window manager (openbox on a virtual X server of the test's
own, driven with xdotool and wmctrl): after each way a child or a window manager can take it away
(the desktop shown with Super+D or by the window manager's command, another desktop with
Ctrl+Alt+arrow or by command, minimised, a mash of 300 keys, the window manager's "leave full
screen"), the app is full screen, on the current desktop, viewable and the active window again.
Each is waited for with a generous bound on the window's state, polled, never a fixed sleep.

    python3 kiosk_window_test.py NOBBELO_BINARY ASSET_FOLDER

Without Xvfb, openbox, xdotool or wmctrl it skips (exit 77), unless NOBBELO_WINDOW_TESTS=required.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCREEN = (1280, 720)
# A window manager on an idle machine answers in milliseconds and the app shows its window within a
# few seconds; with every core busy a start has taken over 30 s. The bound only decides when
# something is really wrong.
BOUND_S = 120
TOOLS = ["Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo"]


def skip_or_fail(why):
    if os.environ.get("NOBBELO_WINDOW_TESTS") == "required":
        sys.exit("kiosk window: " + why)
    print("kiosk window: skipped: " + why)
    sys.exit(SKIP)


class Display:
    """Xvfb with openbox, on a display number the server picks."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until(lambda: self.run("wmctrl", "-m", check=False).returncode == 0, "openbox to manage the screen")

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, check=check, timeout=60)

    def close(self):
        for p in (self.wm, self.server):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()


def until(ready, what, bound_s=BOUND_S):
    deadline = time.monotonic() + bound_s
    while True:
        result = ready()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("not within %d s: %s" % (bound_s, what))
        time.sleep(0.05)


def state(d, window):
    """What is wrong with the window, or None when it is full screen, shown and in front."""
    props = d.run("xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP", check=False).stdout
    root = d.run("xprop", "-root", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW", "_NET_SHOWING_DESKTOP",
                 check=False).stdout
    info = d.run("xwininfo", "-id", window, check=False).stdout
    desktop = props.split("_NET_WM_DESKTOP(CARDINAL) = ")[-1].split()[0] if "_NET_WM_DESKTOP(CARDINAL) =" in props else None
    current = root.split("_NET_CURRENT_DESKTOP(CARDINAL) = ")[-1].split()[0] if "_NET_CURRENT_DESKTOP(CARDINAL) =" in root else None
    active = root.split("window id # ")[-1].split()[0] if "window id # " in root else ""
    if "_NET_WM_STATE_FULLSCREEN" not in props:
        return "not full screen: " + props.strip()
    if "_NET_WM_STATE_HIDDEN" in props:
        return "hidden (minimised)"
    if "Map State: IsViewable" not in info:
        return "not viewable"
    if "Width: %d" % SCREEN[0] not in info or "Height: %d" % SCREEN[1] not in info:
        return "not the screen's size"
    if desktop is not None and current is not None and desktop != current and desktop != "4294967295":
        return "on desktop %s while %s shows" % (desktop, current)
    if "_NET_SHOWING_DESKTOP(CARDINAL) = 1" in root:
        return "the desktop is shown"
    if int(active or "0", 16) != int(window, 0):
        return "not the active window (%s)" % active
    return None


def kept(d, window, after):
    last = []

    def ok():
        last[:] = [state(d, window)]
        return last[0] is None

    try:
        until(ok, "the kiosk back after " + after)
    except AssertionError as e:
        raise AssertionError("%s; last seen: %s" % (e, last[0]))


def main(binary, assets):
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        skip_or_fail("missing " + ", ".join(missing))
    d = Display()
    app = None
    try:
        with tempfile.TemporaryDirectory() as folder:
            code = os.path.join(folder, "code")
            with open(code, "w") as f:
                f.write("27182818\n")
            env = dict(d.env, SDL_AUDIODRIVER="dummy")
            app = subprocess.Popen([binary, "--kiosk", "--kiosk-code-file", code, "--language", "dk",
                                    "--assets", assets, "--documents", folder, "--window", "640x400"],
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

            def found():
                if app.poll() is not None:
                    raise AssertionError("the kiosk ended before its window showed (exit %d): %s"
                                         % (app.returncode, app.stderr.read().decode()))
                out = d.run("xdotool", "search", "--pid", str(app.pid), check=False).stdout.split()
                viewable = [w for w in out if "IsViewable" in d.run("xwininfo", "-id", w, check=False).stdout]
                return viewable[0] if viewable else None

            window = until(found, "the kiosk's window")
            kept(d, window, "it opened")
            ways = [
                ("Super+D", lambda: d.run("xdotool", "key", "super+d")),
                ("Ctrl+Alt+Right", lambda: d.run("xdotool", "key", "ctrl+alt+Right")),
                ("Ctrl+Alt+Left", lambda: d.run("xdotool", "key", "ctrl+alt+Left")),
                ("the desktop shown by command", lambda: d.run("wmctrl", "-k", "on")),
                ("another desktop by command", lambda: d.run("wmctrl", "-s", "1")),
                ("minimised", lambda: d.run("xdotool", "windowminimize", window)),
                ("leave full screen", lambda: d.run("wmctrl", "-i", "-r", window, "-b", "remove,fullscreen")),
                ("a 300-key mash", lambda: mash(d)),
            ]
            for what, do in ways:
                do()
                kept(d, window, what)
                print("kiosk window: back after " + what, flush=True)
                if app.poll() is not None:
                    raise AssertionError("the kiosk ended after %s: %s" % (what, app.stderr.read().decode()))
    finally:
        if app and app.poll() is None:
            app.terminate()
            app.wait(timeout=30)
        d.close()
    print("kiosk window: full screen, shown and in front again after each of %d ways" % len(ways))


def mash(d):
    rng = random.Random(300)
    keys = ["super", "super+d", "ctrl+alt+Left", "ctrl+alt+Right", "ctrl+alt+Up", "ctrl+alt+Down", "alt+Tab",
            "alt+F4", "F11", "Escape", "super+Tab", "alt+space", "ctrl+Escape", "Menu", "a", "5", "Return",
            "space", "alt+F10", "alt+F9", "ctrl+alt+d", "shift+alt+Tab", "Super_L", "alt+F7", "alt+F8"]
    presses = [rng.choice(keys) for _ in range(300)]
    d.run("xdotool", "key", "--delay", "5", *presses)


if __name__ == "__main__":
    main(*sys.argv[1:3])
