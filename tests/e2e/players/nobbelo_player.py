# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Nobbelo by sight, as a person would: sees the screen, taps what it shows.

The app runs headless with its script on standard input and its trace on standard output
(`nobbelo --headless --script - --trace -`). The player writes script commands, and `dump` asks
for one trace line listing every object drawn, bottom to top, with its picture and its box on
screen in content points (480 x 320, whatever the window). Time is the app's virtual time: the
app waits for the player's next line with its clock standing still, so a game plays the same
however fast or slow the player thinks.

With `window=True` (or NOBBELO_PLAYER_WINDOW=1 in the environment, which every player takes up)
the same game plays in the real window on the fixed clock instead, so that a person can watch it
and the real renderer, sound and video take part; the script and the dumps are the same.

    with Player(binary, assets=pack, language="dk") as p:
        poster = p.wait_for(path="images_dk/menu/bear-page-dk.png")
        p.tap(poster)
        p.wait_for_scene("package_select")

Python 3 standard library only.
"""

import fnmatch
import json
import os
import subprocess
import threading


class AppEnded(Exception):
    """The app ended while the player still expected an answer."""


class NotSeen(AssertionError):
    """What the player waited for did not show in time (virtual time)."""


class Thing:
    """One drawn object of a dump: kind, path, frame, name, mask, x, y (centre), w, h, rotation, alpha."""

    def __init__(self, record):
        self.record = record
        self.kind = record.get("kind")
        self.path = record.get("path")
        self.frame = record.get("frame")
        self.name = record.get("name")
        self.mask = record.get("mask")
        self.x = record["x"]
        self.y = record["y"]
        self.w = record["w"]
        self.h = record["h"]
        self.rotation = record.get("rotation", 0)
        self.alpha = record.get("alpha", 1)

    def contains(self, x, y):
        return abs(x - self.x) <= self.w / 2 and abs(y - self.y) <= self.h / 2

    def __repr__(self):
        label = self.name or self.path or self.kind
        frame = "" if self.frame is None else "#%d" % self.frame
        return "<%s%s at (%g, %g) %gx%g alpha %g>" % (label, frame, self.x, self.y, self.w, self.h, self.alpha)


def matches(thing, path=None, name=None, kind=None, frame=None, where=None):
    """Whether a thing fits: `path` and `name` may hold shell wildcards ("images_*/menu/*-page-*.png")."""
    if path is not None and (thing.path is None or not fnmatch.fnmatchcase(thing.path, path)):
        return False
    if name is not None and (thing.name is None or not fnmatch.fnmatchcase(thing.name, name)):
        return False
    if kind is not None and thing.kind != kind:
        return False
    if frame is not None and thing.frame != frame:
        return False
    return where is None or where(thing)


class Player:
    """One run of the app, driven line by line."""

    def __init__(self, binary, assets=None, language=None, seed=1, args=(), window=None):
        if window is None:
            window = os.environ.get("NOBBELO_PLAYER_WINDOW") == "1"
        clock = "--fixed-clock" if window else "--headless"
        command = [binary, clock, "--script", "-", "--trace", "-", "--seed", str(seed)]
        if assets:
            command += ["--assets", assets]
        if language:
            command += ["--language", language]
        command += list(args)
        self.assets = assets
        self.trace = []  # every trace line so far, parsed
        self.screen = []  # the things of the last dump
        self.log = []  # the app's standard error (its log lines), kept for messages
        self._process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1
        )
        self._stderr = threading.Thread(target=self._keep_log, daemon=True)
        self._stderr.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # [SECTION] Commands

    def send(self, *lines):
        """Writes script lines; the app runs them in order on its own clock."""
        try:
            self._process.stdin.write("".join(line + "\n" for line in lines))
            self._process.stdin.flush()
        except BrokenPipeError:
            raise AppEnded(self._ended_message()) from None

    def wait(self, ms):
        self.send("wait %g" % ms)

    def tap(self, x, y=None):
        """Taps a point, or the centre of a thing."""
        x, y = self._point(x, y)
        self.send("tap %g %g" % (x, y))

    def drag(self, start, end, ms=300, finger=1):
        """Drags from a point or thing to a point or thing: a move every frame for `ms`."""
        (x1, y1), (x2, y2) = self._at(start), self._at(end)
        self.send("drag %g %g %g %g %g %d" % (x1, y1, x2, y2, ms, finger))

    def touch(self, phase, x, y=None, finger=1):
        x, y = self._point(x, y)
        self.send("touch %d %s %g %g" % (finger, phase, x, y))

    def key(self, name, phase):
        self.send("key %s %s" % (name, phase))

    def back(self):
        """The device's back key, pressed and released."""
        self.key("back", "down")
        self.key("back", "up")

    # [SECTION] Seeing

    def dump(self):
        """What the screen shows now: a list of Things, bottom to top."""
        self.send("dump")
        while True:
            line = self._next_trace_line()
            if line.get("ev") == "tree":
                self.screen = [Thing(record) for record in line["objects"]]
                return self.screen

    def now(self):
        """The app's clock, in ms, at the last line read."""
        return self.trace[-1]["t"] if self.trace else 0

    def find(self, things=None, **match):
        """The things of the last dump (or of `things`) that match (see `matches`)."""
        return [t for t in (self.screen if things is None else things) if matches(t, **match)]

    def find_one(self, **match):
        """The one drawn thing that matches; fails when there is none or more than one."""
        found = self.find(self.dump(), **match)
        if len(found) != 1:
            raise NotSeen("expected one %s, saw %d: %s" % (match, len(found), found))
        return found[0]

    def wait_until(self, condition, timeout_ms=10000, step_ms=100, what="the condition"):
        """Looks at the screen every `step_ms` until condition(things) gives something true;
        returns that. Fails after `timeout_ms` of the app's time."""
        deadline = None
        while True:
            things = self.dump()
            result = condition(things)
            if result:
                return result
            deadline = self.now() + timeout_ms if deadline is None else deadline
            if self.now() >= deadline:
                raise NotSeen("%s did not happen in %d ms; the screen: %s" % (what, timeout_ms, things))
            self.wait(step_ms)

    def wait_for(self, timeout_ms=10000, step_ms=100, count=1, **match):
        """Waits until at least `count` matching things are drawn; returns the first, or the list
        when `count` is more than one."""
        found = self.wait_until(
            lambda things: (lambda f: f if len(f) >= count else None)(self.find(things, **match)),
            timeout_ms,
            step_ms,
            what="%s" % match,
        )
        return found[0] if count == 1 else found

    def wait_until_gone(self, timeout_ms=10000, step_ms=100, **match):
        self.wait_until(lambda things: not self.find(things, **match), timeout_ms, step_ms, "%s gone" % match)

    def wait_until_still(self, timeout_ms=10000, step_ms=100, still_ms=300, **match):
        """Waits until the matching things are drawn, fully opaque, and have kept their boxes for
        `still_ms`: their animation is over, as far as one can see. Returns them."""
        last, since = None, None

        def settled(things):
            nonlocal last, since
            found = self.find(things, **match)
            boxes = [(t.x, t.y, t.w, t.h, t.rotation) for t in found]
            if not found or boxes != last or any(t.alpha != 1 for t in found):
                last, since = boxes, self.now()
                return None
            return found if self.now() - since >= still_ms else None

        return self.wait_until(settled, timeout_ms, step_ms, "%s still" % match)

    def tap_until(self, what, done, timeout_ms=10000, retry_ms=1000):
        """Taps `what` (a Thing, or a dict of `matches` arguments looked up afresh each time) and
        looks until done(things) gives something true; taps again after `retry_ms` while it does
        not, as a person does when a button is not ready yet. Returns what done() gave."""
        start = self.now()
        while True:
            thing = what if isinstance(what, Thing) else self.find_one(**what)
            self.tap(thing)
            try:
                return self.wait_until(done, retry_ms, what="%s after a tap on %s" % (done.__doc__, thing))
            except NotSeen:
                if self.now() - start >= timeout_ms:
                    raise

    # [SECTION] The trace

    def events(self, ev=None, **fields):
        """Trace lines so far with the given `ev` and field values."""
        return [j for j in self.trace if (ev is None or j.get("ev") == ev) and all(j.get(k) == v for k, v in fields.items())]

    def scenes(self):
        """The names of the scenes shown so far, in order."""
        return [j["name"] for j in self.events("scene")]

    def scene_count(self):
        """How many scenes have shown so far: a mark for scene_comes."""
        return len(self.scenes())

    def scene_comes(self, name, since=None):
        """A condition for wait_until and tap_until: scene `name` shows after the first `since`
        scenes (by default, those seen when asked). It gives the scene count up to and including
        `name`, the mark to wait for the scene after it: in a window the app runs on while the
        player thinks, so a scene that follows another may have shown before the player asks."""
        seen = self.scene_count() if since is None else since

        def shown(_things):
            later = self.scenes()[seen:]
            return seen + later.index(name) + 1 if name in later else None

        shown.__doc__ = "scene %s" % name
        return shown

    def wait_for_scene(self, name, timeout_ms=10000, step_ms=100, since=None):
        """Waits until scene `name` is shown after the first `since` scenes (by default, those
        already seen); returns the mark scene_comes gives."""
        return self.wait_until(self.scene_comes(name, since), timeout_ms, step_ms, "scene %s" % name)

    def sheet_frame(self, sheet, frame_name):
        """The frame number of a named frame of a sprite-sheet module (`<sheet>.json` beside its
        picture in the asset folder), as a dump reports it."""
        with open(os.path.join(self.assets, sheet + ".json")) as f:
            return json.load(f)["frameIndex"][frame_name]

    # [SECTION] The end

    def quit(self):
        """Ends the run; returns the app's exit code."""
        try:
            self.send("quit")
        except AppEnded:
            pass
        return self.close()

    def close(self):
        if self._process.stdin and not self._process.stdin.closed:
            try:
                self._process.stdin.close()  # the end of the input ends the run
            except BrokenPipeError:
                pass
        for line in self._process.stdout:
            self._keep_trace(line)
        code = self._process.wait()
        self._stderr.join()
        return code

    # [SECTION] Inside

    def _point(self, x, y=None):
        return (x.x, x.y) if isinstance(x, Thing) else (x, y)

    def _at(self, place):
        return self._point(place) if isinstance(place, Thing) else self._point(*place)

    def _keep_log(self):
        for line in self._process.stderr:
            self.log.append(line.rstrip("\n"))

    def _keep_trace(self, text):
        line = json.loads(text)
        self.trace.append(line)
        return line

    def _next_trace_line(self):
        text = self._process.stdout.readline()
        if not text:
            raise AppEnded(self._ended_message())
        line = self._keep_trace(text)
        if line.get("ev") == "error":
            raise AppEnded("the app reported an error: %s" % line.get("text"))
        return line

    def _ended_message(self):
        code = self._process.poll()
        return "the app ended (exit code %s); its last words:\n%s" % (code, "\n".join(self.log[-20:]))
