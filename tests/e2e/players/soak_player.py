# SPDX-License-Identifier: GPL-3.0-or-later
"""The soak: a toddler at the app for a long stretch of its time, by sight, over every screen.

Up to five fingers press, wander, flick and lift; some drag what they find on the screen (the
pieces of a game, a poster, a button) somewhere else; most presses land on something drawn (what
the last dump showed), the rest anywhere on the screen and a little beyond. The back key,
suspend and resume, and low-memory warnings come in between. The app runs headless with its script
on standard input (`--script - --trace -`); every second of its time the player asks for a dump,
which lists what is drawn and counts what is alive (display objects, timers, transitions, tweens,
listeners, sound channels).

Two ways to run it:

    soak_player.py events BINARY ASSETS --seeds 1,2,3,4 --events 1000000
        the events shared among the seeds, one run each: fails on any sanitizer report, programming
        error or URL opened without the parental gate passed, and on a screen whose counts in the
        last quarter of a run grew beyond those of its first quarter; prints the figures either way.
    soak_player.py rss BINARY ASSETS --hours 10
        one run of that much app time: fails when the largest resident memory of the last hour is
        more than 5% away from that of the first hour, or when one screen held the toddler for five
        minutes; prints the memory of every hour and the speed. (The largest of an hour, looked at
        every second: the memory of one moment depends on the screen that happens to show, a tenth
        more on a game than on home.)

A toddler can pass the gate now and then as an adult does, by two fingers swiping far enough the
way it shows; that is counted and shown, not a fault. A URL that no passed gate let out is one.
Every fault names the seed, the scene, the event's number and the last input in the script's
syntax. With `--record DIR` each run's whole input is also written to DIR/seed-N-LANG.txt, and
`nobbelo --headless --seed N --language LANG --script DIR/seed-N-LANG.txt` plays the same run again.
Python 3 standard library only.
"""

import argparse
import collections
import json
import os
import queue
import random
import re
import subprocess
import sys
import threading
import time

# Every screen the toddler must reach, by scene name.
SCENES = ["home", "package_select", "play_song", "memory_game", "puzzle_game", "shape_matching"]
COUNTS = ["objects", "timers", "transitions", "tweens", "frameListeners", "touchListeners", "channels", "pictures"]
LANGUAGES = ["dk", "se", "no"]
FRAME_MS = 1000 / 60
FRAMES_PER_LOOK = 60  # a dump every second of the app's time
MAX_FINGERS = 5
# A screen the toddler cannot leave for this long holds it: the exit, the back key and every other
# way out are pressed many times a minute.
STUCK_MS = 5 * 60 * 1000
SANITIZER = re.compile(r"ERROR: \w+Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
# Where the menus answer without being seen: the middle of home and of the carousel, the game
# buttons around the poster.
SPOTS = [(240, 145), (240, 145), (375, 50), (400, 140), (80, 145), (340, 220)]


class AppEnded(Exception):
    pass


class Run:
    """One headless run of the app, streamed: input goes in as it is made, the trace is read as it
    comes, and only what the soak needs of it is kept."""

    def __init__(self, binary, assets, language, seed, record=None, part=0):
        name = "seed-%d-%s%s.txt" % (seed, language, "-%d" % part if part else "")
        self.record = open(os.path.join(record, name), "w") if record else None
        self.changed_at = 0  # app time of the last change of scene

        command = [binary, "--headless", "--script", "-", "--trace", "-", "--seed", str(seed),
                   "--language", language, "--assets", assets]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1 << 16)
        self.trees = queue.Queue()
        self.scene = None
        self.shown = collections.Counter()
        self.errors, self.urls, self.sanitizer = [], [], []
        self.gate_passes = 0  # the parental gate's successes, from the log
        self.log_tail = collections.deque(maxlen=30)
        self.now = 0
        self._threads = [threading.Thread(target=self._read_trace, daemon=True),
                         threading.Thread(target=self._read_log, daemon=True)]
        for t in self._threads:
            t.start()

    def send(self, lines):
        text = "".join(line + "\n" for line in lines)
        if self.record:
            self.record.write(text)
        try:
            self.process.stdin.write(text)
            self.process.stdin.flush()
        except BrokenPipeError:
            raise AppEnded() from None

    def look(self):
        """The next dump: its drawn objects and its counts."""
        self.send(["dump"])
        tree = self.trees.get()
        if tree is None:
            raise AppEnded()
        self.now = tree["t"]
        return tree

    def rss_kb(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def cpu_s(self):
        """The processor time the app has used so far: its speed on a busy machine."""
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def finish(self):
        """Ends the run; its exit code."""
        try:
            self.send(["quit"])
            self.process.stdin.close()
        except (AppEnded, BrokenPipeError):
            pass
        code = self.process.wait()
        for t in self._threads:
            t.join()
        if self.record:
            self.record.close()
        return code

    def _read_trace(self):
        # The trace of a long run is large; only the lines the soak looks at are parsed.
        for text in self.process.stdout:
            if '"ev":"tree"' in text:
                self.trees.put(json.loads(text))
            elif '"ev":"scene"' in text:
                line = json.loads(text)
                self.scene = line["name"]
                self.shown[self.scene] += 1
                self.changed_at = line["t"]
            elif '"ev":"error"' in text:
                self.errors.append(json.loads(text).get("text", ""))
            elif '"ev":"url"' in text:
                line = json.loads(text)
                self.urls.append("%s (scene %s, app time %.0f ms)" % (line.get("url", ""), self.scene, line["t"]))
        self.trees.put(None)

    def _read_log(self):
        for text in self.process.stderr:
            text = text.rstrip("\n")
            self.log_tail.append(text)
            if SANITIZER.search(text) and len(self.sanitizer) < 50:
                self.sanitizer.append(text)
            elif "SUCEEDED" in text:
                self.gate_passes += 1


class Finger:
    def __init__(self, x, y, kind, life, dx=0.0, dy=0.0):
        self.x, self.y, self.kind, self.life, self.dx, self.dy = x, y, kind, life, dx, dy


class Toddler:
    """Makes each frame's input from what it saw last."""

    def __init__(self, rng):
        self.rng = rng
        self.fingers = {}
        self.targets = list(SPOTS)
        self.suspended_for = 0  # frames until the resume, while suspended
        self.recent = collections.deque(maxlen=80)
        self.events = 0

    def see(self, objects):
        """Remembers where the drawn things are that a finger could mean: not the backgrounds."""
        found = [(o["x"], o["y"]) for o in objects
                 if (o.get("path") or o.get("name")) and 6 <= o["w"] <= 240 and 6 <= o["h"] <= 240
                 and o.get("alpha", 1) > 0]
        self.targets = found + SPOTS

    def frame(self, number):
        """This frame's input lines."""
        lines = []

        def emit(line):
            self.events += 1
            self.recent.append("event %d, frame %d: %s" % (self.events, number, line))
            lines.append(line)

        rng = self.rng
        if len(self.fingers) < MAX_FINGERS and rng.random() < 0.07:
            self._press(emit)
        for finger_id in list(self.fingers):
            f = self.fingers[finger_id]
            f.life -= 1
            if f.life <= 0 or rng.random() < 0.003:
                emit("touch %d %s %.1f %.1f" % (finger_id, "cancelled" if rng.random() < 0.05 else "ended", f.x, f.y))
                del self.fingers[finger_id]
                continue
            if f.kind == "tap":
                if rng.random() < 0.3:
                    self._move(emit, finger_id, f, rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5))
            elif f.kind in ("flick", "drag"):
                self._move(emit, finger_id, f, f.dx, f.dy)
            elif rng.random() < 0.6:
                self._move(emit, finger_id, f, rng.uniform(-24, 24), rng.uniform(-24, 24))
        if rng.random() < 0.002:
            emit("key back down")
            emit("key back up")
        if self.suspended_for > 0:
            self.suspended_for -= 1
            if self.suspended_for == 0:
                emit("system applicationResume")
        elif rng.random() < 0.001:
            emit("system applicationSuspend")
            self.suspended_for = rng.randint(1, 180)
        if rng.random() < 0.0005:
            emit("lowmemory")
        return lines

    def lift_all(self):
        lines = ["touch %d ended %.1f %.1f" % (i, f.x, f.y) for i, f in self.fingers.items()]
        self.fingers.clear()
        if self.suspended_for > 0:
            lines.append("system applicationResume")
            self.suspended_for = 0
        return lines

    def _press(self, emit):
        rng = self.rng
        finger_id = 1  # as on Android: the lowest id that is free
        while finger_id in self.fingers:
            finger_id += 1
        on_target = rng.random() < 0.65
        if on_target:
            x, y = rng.choice(self.targets)
            x, y = x + rng.uniform(-6, 6), y + rng.uniform(-6, 6)
        else:
            x, y = rng.uniform(-140, 620), rng.uniform(-15, 335)  # the widest screens and beyond
        r = rng.random()
        if r < 0.15:
            speed = rng.uniform(8, 40) * rng.choice([-1, 1])
            f = Finger(x, y, "flick", rng.randint(2, 7), speed, rng.uniform(-3, 3))
        elif on_target and r < 0.4:
            # a drag of what lies there to somewhere else on the screen
            life = rng.randint(15, 90)
            to_x, to_y = rng.uniform(20, 460), rng.uniform(20, 300)
            f = Finger(x, y, "drag", life, (to_x - x) / life, (to_y - y) / life)
        elif r < 0.6:
            f = Finger(x, y, "wander", rng.randint(10, 200))
        else:
            f = Finger(x, y, "tap", rng.randint(1, 8))
        self.fingers[finger_id] = f
        emit("touch %d began %.1f %.1f" % (finger_id, f.x, f.y))

    def _move(self, emit, finger_id, f, dx, dy):
        f.x += dx
        f.y += dy
        emit("touch %d moved %.1f %.1f" % (finger_id, f.x, f.y))


def second_of_input(toddler, first_frame):
    """One second of the app's time: each frame's input, then the wait to the next frame (idle frames
    run together in one wait)."""
    lines, idle = [], 0
    for n in range(first_frame, first_frame + FRAMES_PER_LOOK):
        made = toddler.frame(n)
        if made:
            if idle:
                lines.append("wait %.6f" % (idle * FRAME_MS))
                idle = 0
            lines.extend(made)
        idle += 1
    lines.append("wait %.6f" % (idle * FRAME_MS))
    return lines


class Fault(Exception):
    pass


def check(run, toddler, seed, finished=False):
    """Stops at the first sanitizer report or programming error, naming where it happened; once the
    run has ended, also at a URL that no passed gate let out. (The log line of a gate's success and
    the URL's trace line come through two pipes, so only at the end are both surely read.)"""
    what = None
    if run.sanitizer:
        what = "a sanitizer report: " + run.sanitizer[0]
    elif run.errors:
        what = "a programming error: " + run.errors[0]
    elif finished and len(run.urls) > run.gate_passes:
        what = "%d URLs opened, the gate passed %d times; the last URL: %s" % (
            len(run.urls), run.gate_passes, run.urls[-1])
    if what:
        raise Fault("%s\n  seed %d, scene %s, app time %.0f ms, after event %d; the last input:\n    %s\n"
                    "  the app's last log lines:\n    %s"
                    % (what, seed, run.scene, run.now, toddler.events, "\n    ".join(toddler.recent),
                       "\n    ".join(run.log_tail)))


def ended(run, toddler, seed):
    code = run.finish()
    check(run, toddler, seed, finished=True)
    return Fault("the app ended (exit code %s)\n  seed %d, scene %s, after event %d; the last input:\n    %s\n"
                 "  the app's last log lines:\n    %s"
                 % (code, seed, run.scene, toddler.events, "\n    ".join(toddler.recent),
                    "\n    ".join(run.log_tail)))


def soak_events(binary, assets, seed, budget, language, record):
    """Runs of `budget` events in all; the largest count of each kind per screen in the first and
    the last quarter of the events, and the screens the toddler could not leave. A screen held for
    STUCK_MS is reported, and the app is started again to go on with the rest of the events."""
    rng = random.Random(seed)
    toddler = Toddler(rng)
    quarters = {"first": collections.defaultdict(dict), "last": collections.defaultdict(dict)}
    shown, stuck = collections.Counter(), []
    gate_passes = 0
    app_ms = cpu = 0
    frame = 0
    start = time.monotonic()
    while toddler.events < budget:
        run = Run(binary, assets, language, seed, record, part=len(stuck))
        try:
            toddler.see(run.look()["objects"])
            while toddler.events < budget:
                run.send(second_of_input(toddler, frame))
                frame += FRAMES_PER_LOOK
                tree = run.look()
                check(run, toddler, seed)
                toddler.see(tree["objects"])
                share = toddler.events / budget
                quarter = "first" if share < 0.25 else "last" if share >= 0.75 else None
                if quarter and run.scene:
                    most = quarters[quarter][run.scene]
                    for name in COUNTS:
                        most[name] = max(most.get(name, 0), tree["counts"][name])
                if run.now - run.changed_at >= STUCK_MS:
                    stuck.append("seed %d (%s, run %d of the seed): held on %s from %.0f ms of app time to %.0f ms"
                                 " (event %d of the seed)"
                                 % (seed, language, len(stuck), run.scene, run.changed_at, run.now, toddler.events))
                    break
            run.send(toddler.lift_all() + ["wait 30000"])
            run.look()
            cpu += run.cpu_s()
        except AppEnded:
            raise ended(run, toddler, seed) from None
        code = run.finish()
        check(run, toddler, seed, finished=True)
        gate_passes += run.gate_passes
        if code != 0:
            raise Fault("the app ended with exit code %d at the end of seed %d; its last log lines:\n    %s"
                        % (code, seed, "\n    ".join(run.log_tail)))
        app_ms += run.now
        shown.update(run.shown)
    wall = time.monotonic() - start
    return {"seed": seed, "language": language, "events": toddler.events, "app_ms": app_ms, "wall_s": wall,
            "cpu_s": cpu, "shown": dict(shown), "quarters": quarters, "stuck": stuck,
            "gate_passes": gate_passes}


def grew(name, first, last):
    """Whether a count of the last quarter is beyond what the first quarter showed on the same screen.
    The display tree has a little room for the screen's own variety (a gate or a celebration open at
    one look); what is under way at the moment of a look (transitions, timers, sounds) varies more,
    and only a count that a leak per visit would give (hundreds) is beyond it."""
    if name == "objects":
        return last > first + max(5, first // 10)
    return last > 2 * first + 10


def events_mode(args):
    seeds = [int(s) for s in args.seeds.split(",")]
    budget = args.events // len(seeds)
    results, failures = [], []
    for seed in seeds:
        language = LANGUAGES[seed % len(LANGUAGES)]
        try:
            r = soak_events(args.binary, args.assets, seed, budget, language, args.record)
        except Fault as fault:
            failures.append(str(fault))
            print("seed %d: FAULT %s" % (seed, fault), flush=True)
            continue
        results.append(r)
        for held in r["stuck"]:
            failures.append(held)
            print("STUCK " + held, flush=True)
        print("seed %d (%s): %d events, %.0f s of app time in %.0f s (%.1fx), %.0f s of processor time (%.1fx);"
              " passes of the gate: %d; screens shown: %s"
              % (seed, language, r["events"], r["app_ms"] / 1000, r["wall_s"], r["app_ms"] / 1000 / r["wall_s"],
                 r["cpu_s"], r["app_ms"] / 1000 / r["cpu_s"], r["gate_passes"],
                 ", ".join("%s %d" % (s, r["shown"].get(s, 0)) for s in SCENES)), flush=True)
        for scene in SCENES:
            first, last = r["quarters"]["first"].get(scene), r["quarters"]["last"].get(scene)
            if not first or not last:
                if r["shown"].get(scene, 0) == 0:
                    failures.append("seed %d never reached %s" % (seed, scene))
                print("  %-15s not seen in both quarters" % scene)
                continue
            print("  %-15s %s" % (scene, "  ".join("%s %d/%d" % (n, first[n], last[n]) for n in COUNTS)))
            for n in COUNTS:
                if grew(n, first[n], last[n]):
                    failures.append("seed %d, %s: %s grew from %d in the first quarter to %d in the last"
                                    % (seed, scene, n, first[n], last[n]))
    total = sum(r["events"] for r in results)
    print("%d events over %d seeds (counts: largest in the first quarter / in the last)" % (total, len(results)))
    for f in failures:
        print("FAILED: " + f.splitlines()[0])
    return 1 if failures else 0


def rss_mode(args):
    seed = args.seed
    rng = random.Random(seed)
    toddler = Toddler(rng)
    run = Run(args.binary, args.assets, LANGUAGES[seed % len(LANGUAGES)], seed, args.record)
    hour_ms = 3600 * 1000
    rss = []  # the largest of each hour of app time
    hour_rss = 0
    longest = (0, None, 0)  # the longest stay on one screen: its length, the screen, its start
    frame = 0
    start = time.monotonic()
    try:
        toddler.see(run.look()["objects"])
        while len(rss) < args.hours:
            run.send(second_of_input(toddler, frame))
            frame += FRAMES_PER_LOOK
            toddler.see(run.look()["objects"])
            check(run, toddler, seed)
            hour_rss = max(hour_rss, run.rss_kb())
            if run.now - run.changed_at > longest[0]:
                longest = (run.now - run.changed_at, run.scene, run.changed_at)
            if run.now >= (len(rss) + 1) * hour_ms:
                rss.append(hour_rss)
                hour_rss = 0
                wall = time.monotonic() - start
                cpu = run.cpu_s()
                print("hour %d: RSS at most %d kB, %d events, %.0f s of wall time (%.0fx), %.0f s of processor time (%.0fx);"
                      " screens shown so far: %s"
                      % (len(rss), rss[-1], toddler.events, wall, run.now / 1000 / wall, cpu, run.now / 1000 / cpu,
                         ", ".join("%s %d" % (s, run.shown.get(s, 0)) for s in SCENES)), flush=True)
    except AppEnded:
        raise ended(run, toddler, seed) from None
    code = run.finish()
    check(run, toddler, seed, finished=True)
    change = (rss[-1] - rss[0]) / rss[0]
    print("RSS at most %d kB in the last hour, %d kB in the first: %+.1f%%; exit code %d; passes of the"
          " parental gate by the toddler: %d" % (rss[-1], rss[0], 100 * change, code, run.gate_passes))
    held = longest[0] >= STUCK_MS
    print("%slongest on one screen: %.0f s on %s from %.0f ms of app time"
          % ("STUCK " if held else "", longest[0] / 1000, longest[1], longest[2]))
    return 0 if abs(change) <= 0.05 and code == 0 and not held else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["events", "rss"])
    parser.add_argument("binary")
    parser.add_argument("assets")
    parser.add_argument("--seeds", default="1,2,3,4")
    parser.add_argument("--events", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--hours", type=int, default=10)
    parser.add_argument("--record", help="a folder for each run's input")
    args = parser.parse_args()
    if args.hours < 1 or args.events < 1:
        parser.error("--hours and --events must be at least 1")
    try:
        sys.exit(events_mode(args) if args.mode == "events" else rss_mode(args))
    except Fault as fault:
        print("FAULT " + str(fault))
        sys.exit(1)


if __name__ == "__main__":
    main()
