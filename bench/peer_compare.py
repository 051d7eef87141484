#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Our figures beside the peer engine's (LOVE 11) on the same work, and their ratios.

    peer_compare.py BUILD_DIR        (under an X display: peer_compare.sh makes one)

- The busy scene of busy_scene.json, built by both engines from that description and the same
  picture files, in a 1920 x 1080 and a 480 x 320 window, both paced by the same 60 Hz sleep with
  vsync off. First the scene check: the fragments each frame shades (Mesa's ps-invocations
  counter) within 5% and the same picture quads every frame, or the comparison stops here.
  Then the CPU time of each thread between the 100th and the 500th present (the main thread that
  submits the frames apart from the rasteriser's threads), read from /proc by this one sampler for
  both, per present.
- The app's start: spawn to the first present that draws a picture, beside a bare SDL window and
  renderer's first present; its frame intervals in the first 5 s; teardown (its last present to the
  process's exit) apart.
- The app's memory: home settled, and home again after a tour of every screen, beside the peer's
  busy scene.
- Tap-to-sound: from a sound's start to the first mixer callback that carries it.
- Headless: 120 s of home on the virtual clock, as many times real time as it runs.

Each kind of run goes in RUNS rounds (default 5), ours and the other interleaved, the first of each
round alternating; a ratio is the median of the rounds' ratios. The machine may be shared: only
the ratios of figures taken moments apart mean much, and nothing here passes or fails on a time.
"""
import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TICK_MS = 1000.0 / os.sysconf("SC_CLK_TCK")
SIZES = ((1920, 1080), (480, 320))
STEADY = (100, 500)  # presents between which the CPU time is taken
FRAGMENTS_WITHIN = 0.05


class FrameLines:
    """The lines a run has written to its frame file so far, read as they come."""

    def __init__(self, path):
        self.path, self.offset, self.partial, self.lines = path, 0, b"", []

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return self.lines
        self.offset += len(data)
        *whole, self.partial = (self.partial + data).split(b"\n")
        self.lines += [[int(v) for v in line.split()] for line in whole if line]
        return self.lines


class WindowWatch:
    """When windows leave the screen, as the X server says: its unmap and destroy events of the
    root's children (the top-level windows where no window manager reparents them), read on a
    thread of its own through Xlib."""

    UNMAP_OR_DESTROY = (17, 18)  # DestroyNotify, UnmapNotify

    def __init__(self):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XFlush"):
            getattr(x, name).argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display to watch the windows on")
        x.XSelectInput(self.display, x.XDefaultRootWindow(self.display), 1 << 19)  # SubstructureNotifyMask
        x.XFlush(self.display)
        self.gone = []  # monotonic ns of each window's unmap or destroy
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        event = ctypes.create_string_buffer(192)  # an XEvent
        fd = self.x.XConnectionNumber(self.display)
        while True:
            select.select([fd], [], [], 0.05)
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, event)
                if int.from_bytes(event.raw[:4], sys.byteorder) in self.UNMAP_OR_DESTROY:
                    self.gone.append(time.monotonic_ns())

    def first_gone_after(self, ns):
        """The first window to leave the screen at or after `ns`, waited for a moment."""
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            gone = next((t for t in list(self.gone) if t >= ns), None)
            if gone:
                return gone
            time.sleep(0.001)
        return None


def thread_ticks(pid):
    """CPU clock ticks (user + system) of the process's main thread, of Mesa's rasteriser threads
    and of the rest."""
    out = {"main": 0, "rasteriser": 0, "other": 0}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])
        kind = "main" if int(tid) == pid else "rasteriser" if name.startswith("llvmpipe") else "other"
        out[kind] += ticks
    return out


def rasteriser_threads(pid):
    """How many rasteriser threads Mesa's llvmpipe runs in the process."""
    count = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                count += f.read().startswith("llvmpipe")
        except OSError:
            continue
    return count


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def rss_parts_kb(pid):
    """The resident memory by what is mapped (/proc/PID/smaps): a file by its name, the rest as
    "anonymous" (the heap, Mesa's textures and the rest of what is allocated), in kB."""
    parts, name = {}, None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            if re.match(r"[0-9a-f]+-[0-9a-f]+ ", line):
                fields = line.split(None, 5)
                path = fields[5].strip() if len(fields) > 5 else ""
                name = os.path.basename(path) if path.startswith("/") else "anonymous"
            elif line.startswith("Rss:"):
                parts[name] = parts.get(name, 0) + int(line.split()[1])
    return parts


def sample(cmd, frame_file, log, marks=(), rss_every_ms=None, env=None, parts=False):
    """Runs `cmd` to its end, watching the frame file it writes. At each mark (a present's number)
    it takes each thread's CPU time and the resident memory; with rss_every_ms the memory now and
    then as well, with the number of the last present then. With `parts`, the memory comes as its
    parts (rss_parts_kb) too."""
    if os.path.exists(frame_file):
        os.remove(frame_file)
    reader, pending, taken, rss = FrameLines(frame_file), list(marks), [], []
    spawn = time.monotonic_ns()
    with open(log, "ab") as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, env=env)
        next_rss = spawn
        while True:
            lines = reader.read()
            try:
                while pending and lines and lines[-1][0] >= pending[0]:
                    taken.append({"present": lines[-1][0], "cpu": thread_ticks(proc.pid), "rss_kb": rss_kb(proc.pid),
                                  "rasteriser_threads": rasteriser_threads(proc.pid)})
                    if parts:
                        taken[-1]["parts"] = rss_parts_kb(proc.pid)
                    pending.pop(0)
                if rss_every_ms and time.monotonic_ns() >= next_rss:
                    rss.append((lines[-1][0] if lines else 0, rss_parts_kb(proc.pid) if parts else rss_kb(proc.pid)))
                    next_rss += rss_every_ms * 1000000
            except OSError:
                pass  # it has just ended
            code = proc.poll()
            if code is not None:
                ended = time.monotonic_ns()
                break
            time.sleep(0.001)
    if code != 0:
        sys.exit("%s ended with %d" % (" ".join(cmd), code))
    if pending:
        sys.exit("%s ended before present %d" % (" ".join(cmd), pending[0]))
    return {"cmd": cmd, "spawn": spawn, "exit": ended, "lines": reader.read(), "marks": taken, "rss": rss}


def per_present(run):
    """Milliseconds of CPU per present between the two marks, by kind of thread, and the total;
    and the resident memory at the second."""
    a, b = run["marks"]
    presents = b["present"] - a["present"]
    out = {k: (b["cpu"][k] - a["cpu"][k]) * TICK_MS / presents for k in a["cpu"]}
    out["total"] = sum(out.values())
    out["rss_kb"] = b["rss_kb"]
    out["rasteriser_threads"] = b["rasteriser_threads"]
    return out


def median(values):
    return statistics.median(values) if values else float("nan")


def rounds(runs, ours, other):
    """`runs` rounds of ours and the other, the first of each round alternating."""
    results = []
    for r in range(runs):
        if r % 2 == 0:
            a = ours()
            b = other()
        else:
            b = other()
            a = ours()
        results.append((a, b))
    return results


class Bench:
    def __init__(self, build, runs):
        self.build, self.runs = build, runs
        self.work = tempfile.mkdtemp(prefix="nobbelo-bench-peer-")
        self.log = os.path.join(self.work, "runs.log")
        self.pictures = os.path.join(self.work, "scene")
        self.scene = os.path.join(HERE, "busy_scene.json")
        subprocess.run([sys.executable, os.path.join(HERE, "busy_files.py"), self.scene, self.pictures], check=True)
        self.frames = os.path.join(self.work, "frames.txt")
        # Both without vsync, paced by the same sleep to the 60 Hz beat (the peer's conf.lua turns
        # its vsync off; SDL's renderer takes this hint).
        self.env = dict(os.environ, SDL_RENDER_VSYNC="0")

    def busy(self, engine, size, presents, marks=(), env=None, unmasked=False):
        if engine == "ours":
            cmd = [os.path.join(self.build, "bench", "busy_scene"), self.scene, self.pictures, "--presents",
                   str(presents), "--window", "%dx%d" % size, "--frame-times", self.frames]
            cmd += ["--unmasked"] if unmasked else []
        else:
            cmd = ["love", os.path.join(HERE, "peer"), self.pictures, str(presents), "%dx%d" % size, self.frames]
            cmd += ["unmasked"] if unmasked else []
        return sample(cmd, self.frames, self.log, marks, env=env or self.env)

    def fragments(self, engine, size, unmasked):
        """Median fragments shaded per frame over presents 100 to 150, and the run's frame lines."""
        dump = tempfile.mkdtemp(dir=self.work)
        env = dict(self.env, GALLIUM_HUD="simple,ps-invocations", GALLIUM_HUD_VISIBLE="false",
                   GALLIUM_HUD_PERIOD="0", GALLIUM_HUD_DUMP_DIR=dump)
        run = self.busy(engine, size, 150, env=env, unmasked=unmasked)
        try:
            with open(os.path.join(dump, "ps_invocations")) as f:
                values = [float(v) for v in f.read().split()]
        except FileNotFoundError:
            sys.exit("no fragment counts from Mesa's GALLIUM_HUD (%s): the scene check needs Mesa" % engine)
        return median(values[100:]), run["lines"]

    def our_draw_calls(self, size):
        """Our GL draw calls per frame (median), counted by apitrace between the swaps of a short
        run; None without apitrace. (It loses track of the peer's GL calls: the peer counts its own.)"""
        if not shutil.which("apitrace"):
            return None
        trace = os.path.join(self.work, "ours.trace")
        cmd = [os.path.join(self.build, "bench", "busy_scene"), self.scene, self.pictures, "--presents", "40",
               "--window", "%dx%d" % size]
        with open(self.log, "ab") as err:
            if subprocess.run(["apitrace", "trace", "--output", trace] + cmd, stdout=subprocess.DEVNULL, stderr=err,
                              env=self.env).returncode != 0:
                return None
            dump = subprocess.run(["apitrace", "dump", "--color=never", trace], capture_output=True, text=True).stdout
        counts, n = [], 0
        for call in re.findall(r"\b((?:gl(?:Multi)?Draw\w*)|(?:\w*SwapBuffers\w*))\(", dump):
            if "SwapBuffers" in call:
                counts.append(n)
                n = 0
            else:
                n += 1
        return median(counts[10:]) if len(counts) > 10 else None

    def check_scenes(self):
        """Whether both engines do the same work: without the mask, the same fragments (within 5%)
        and in every frame the same picture quads; with it, the same quads again, and the
        fragments printed (ours draw the masked group through an off-screen layer, the peer in one
        pass: the difference is our renderer's cost, not another scene). Prints what it found, and
        stops the comparison when they differ."""
        print("scene check (presents 100 to 150; fragments: Mesa's ps-invocations per frame, median)")
        failed = False
        for size in SIZES:
            for unmasked in (True, False):
                ours, our_lines = self.fragments("ours", size, unmasked)
                peer, peer_lines = self.fragments("peer", size, unmasked)
                ratio = ours / peer
                print("  %dx%d %-13s fragments %.3f M ours, %.3f M peer (%.3f); picture quads %d ours, %d peer; "
                      "the peer's GL draw calls %d"
                      % (size + ("unmasked:" if unmasked else "masked:", ours / 1e6, peer / 1e6, ratio,
                                 our_lines[100][2], peer_lines[100][2], median([l[3] for l in peer_lines[100:]]))))
                differ = [(a[0], a[2], b[2]) for a, b in zip(our_lines, peer_lines) if a[2] != b[2]]
                if differ or len(our_lines) != len(peer_lines):
                    print("  SCENE CHECK FAILED: the picture quads differ (frame %d: %d ours, %d peer)"
                          % (differ[0] if differ else (len(our_lines), len(our_lines), len(peer_lines))))
                    failed = True
                if unmasked and abs(ratio - 1) > FRAGMENTS_WITHIN:
                    print("  SCENE CHECK FAILED: the fragments differ by more than %d%%" % (FRAGMENTS_WITHIN * 100))
                    failed = True
            draws = self.our_draw_calls(size)
            print("  %dx%d: our GL draw calls per frame %s" % (size + ("%d (apitrace)" % draws if draws is not None
                                                                      else "not counted (no apitrace)",)))
        if failed:
            sys.exit("the two scenes are not the same work: no figures (see above)")
        print("  the same work: passed")

    def steady(self):
        out = {}
        for size in SIZES:
            pairs = rounds(self.runs, lambda: per_present(self.busy("ours", size, STEADY[1] + 10, STEADY)),
                           lambda: per_present(self.busy("peer", size, STEADY[1] + 10, STEADY)))
            out[size] = pairs
        return out

    def app(self, extra, frame_file, marks=(), rss_every_ms=None, language="dk", parts=False):
        docs = tempfile.mkdtemp(dir=self.work)
        cmd = [os.path.join(self.build, "app", "nobbelo"), "--window", "1920x1080", "--language", language,
               "--documents", docs, "--frame-times", frame_file] + extra
        return sample(cmd, frame_file, self.log, marks, rss_every_ms, env=os.environ.copy(), parts=parts)

    def start(self):
        """Per round: the app's spawn to its first picture, the largest frame interval of its first
        5 s, its teardown, and the floor's spawn to its first present and its teardown, timed alike."""

        # Ended as a child ends it, by closing the window: a run that ends at its --duration would
        # wait out its last frame's beat after its last present.
        script = os.path.join(self.work, "close.txt")
        with open(script, "w") as f:
            f.write("wait 5000\nclose\n")

        watch = WindowWatch()

        def ending(run):
            """The last present to the process's exit, and to its window's leaving the screen."""
            last = run["lines"][-1][1]
            gone = watch.first_gone_after(last)
            if not gone:
                sys.exit("%s: the X server never said that its window went" % run["cmd"][0])
            return {"teardown_ms": (run["exit"] - last) / 1e6, "window_gone_ms": (gone - last) / 1e6}

        def ours():
            run = self.app(["--script", script], self.frames)
            lines = run["lines"]
            first = next(line[1] for line in lines if line[2] > 0)
            early = [line[1] for line in lines if line[1] - run["spawn"] <= 5e9]
            gaps = [b - a for a, b in zip(early, early[1:])]
            return dict(ending(run), first_picture_ms=(first - run["spawn"]) / 1e6,
                        largest_interval_ms=max(gaps) / 1e6)

        def floor():
            cmd = [os.path.join(self.build, "bench", "start_floor"), "1920x1080", self.frames]
            run = sample(cmd, self.frames, self.log)
            return dict(ending(run), first_present_ms=(run["lines"][0][1] - run["spawn"]) / 1e6)

        return rounds(self.runs, ours, floor)

    def memory(self):
        """Home settled (11 s on home, just before the tour leaves it) and home again (4 s after
        the tour's way back), on the fixed clock, without the tour's screenshots. The tour begins
        on the language screen, as in the window tour test (with a fixed language its first tap
        would leave home at once and every step after it would land a screen early). Home shows
        no character by itself: settled is when the splash has gone and the welcome line is
        heard, with every picture home shows up. Each figure comes with its parts."""
        with open(os.path.join(HERE, "..", "tests", "e2e", "tour.txt")) as f:
            steps = [line for line in f.read().splitlines() if not line.startswith("screenshot")]
        assert steps[-1] == "quit"
        script = os.path.join(self.work, "tour.txt")
        with open(script, "w") as f:
            f.write("\n".join(steps[:-1] + ["wait 4000", "quit"]) + "\n")
        home_ms = 1500 + 1000 + 1900 + 500 + 10600 - 100  # the tour's waits up to its tap on home
        run = self.app(["--fixed-clock", "--script", script, "--screenshot-dir", os.path.join(self.work, "shots")],
                       self.frames, marks=[int(home_ms * 60 / 1000)], rss_every_ms=250, language="all",
                       parts=True)
        # Half a second before its last present: home again, before the quit begins to free anything.
        last = run["lines"][-1][0]
        home = run["marks"][0]["parts"]
        again = [p for present, p in run["rss"] if present <= last - 30][-1]
        return {"home_kb": sum(home.values()), "home_again_kb": sum(again.values()),
                "home_parts": home, "home_again_parts": again}

    def headless(self):
        """Times real time of 120 s of home headless, the median of the rounds."""
        speeds = []
        for _ in range(self.runs):
            t0 = time.monotonic_ns()
            subprocess.run([os.path.join(self.build, "app", "nobbelo"), "--headless", "--duration", "120000",
                            "--language", "dk", "--seed", "7"], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            speeds.append(120e9 / (time.monotonic_ns() - t0))
        return median(speeds)

    def tap_to_sound(self):
        out = subprocess.run([os.path.join(self.build, "bench", "sdl_media_bench"),
                              "--benchmark_filter=BM_SoundStartToMixer", "--benchmark_format=json"],
                             capture_output=True, text=True)
        try:
            b = json.loads(out.stdout)["benchmarks"][0]
            return b["median_ms"], b["p90_ms"]
        except (ValueError, KeyError, IndexError):
            return float("nan"), float("nan")


def row(what, ours, other, ratio, goal=""):
    print("%-58s %12s %12s %7s  %s" % (what, ours, other, ratio, goal))


def memory_parts(memory):
    """What home again holds more than home: the anonymous memory, the files mapped since home (the
    libraries a screen of the tour loaded) and the rest, with the largest of each."""
    home, again = memory["home_parts"], memory["home_again_parts"]
    groups = {"anonymous": ["anonymous"], "files mapped since home": sorted(set(again) - set(home)),
              "files mapped at home too": sorted(set(again) & set(home) - {"anonymous"})}
    print("  home again over home, by part (resident MB at home, home again, growth):")
    for group, names in groups.items():
        h = sum(home.get(n, 0) for n in names) / 1024
        a = sum(again.get(n, 0) for n in names) / 1024
        largest = sorted(names, key=lambda n: home.get(n, 0) - again.get(n, 0))[:4]
        print("    %-26s %6.1f %6.1f %+6.1f  %s" % (group, h, a, a - h, ", ".join(
            "%s %+.1f" % (n, (again.get(n, 0) - home.get(n, 0)) / 1024) for n in largest if n != "anonymous")))


def main():
    bench = Bench(sys.argv[1], int(os.environ.get("RUNS", "5")))
    # ONLY=start: the start and teardown rounds alone, a minute instead of five while working on them.
    everything = os.environ.get("ONLY") != "start"
    try:
        if everything:
            bench.check_scenes()
            steady = bench.steady()
        start = bench.start()
        if everything:
            memory = bench.memory()
            tap = bench.tap_to_sound()
            headless = bench.headless()
    except BaseException:
        # The runs' standard error, before the folder goes with it.
        if os.path.exists(bench.log):
            with open(bench.log, errors="replace") as f:
                sys.stderr.write("".join(f.readlines()[-20:]))
        raise
    finally:
        shutil.rmtree(bench.work, ignore_errors=True)
    print()
    row("figure (medians of %d rounds)" % bench.runs, "ours", "peer/floor", "ratio", "goal")
    for size in SIZES if everything else ():
        pairs = steady[size]
        for kind, goal in (("main", "<= 0.5"), ("rasteriser", ""), ("total", "<= 0.7")):
            a = median([p[0][kind] for p in pairs])
            b = median([p[1][kind] for p in pairs])
            r = median([p[0][kind] / p[1][kind] for p in pairs if p[1][kind] > 0])
            row("busy scene %dx%d, %s CPU per present" % (size + (kind,)), "%.2f ms" % a, "%.2f ms" % b,
                "%.2f" % r, goal)
        row("busy scene %dx%d, llvmpipe's rasteriser threads" % size, "%d" % pairs[0][0]["rasteriser_threads"],
            "%d" % pairs[0][1]["rasteriser_threads"], "", "")
    ms = lambda v: "%.1f ms" % v
    row("spawn to the first picture (floor: a bare SDL window)", ms(median([a["first_picture_ms"] for a, _ in start])),
        ms(median([b["first_present_ms"] for _, b in start])),
        "%.2f" % median([a["first_picture_ms"] / b["first_present_ms"] for a, b in start]), "<= 1.3")
    row("largest frame interval in the first 5 s", ms(median([a["largest_interval_ms"] for a, _ in start])), "", "",
        "<= 50 ms")
    row("teardown: last present to exit (floor: the bare SDL window's)",
        ms(median([a["teardown_ms"] for a, _ in start])), ms(median([b["teardown_ms"] for _, b in start])),
        "%.2f" % median([a["teardown_ms"] / b["teardown_ms"] for a, b in start]), "<= 15 ms")
    row("teardown: last present to the window gone from the screen", ms(median([a["window_gone_ms"] for a, _ in start])),
        ms(median([b["window_gone_ms"] for _, b in start])),
        "%.2f" % median([a["window_gone_ms"] / max(b["window_gone_ms"], 0.01) for a, b in start]), "")
    if not everything:
        return
    peer_kb = median([b["rss_kb"] for _, b in steady[SIZES[0]]])
    mb = lambda kb: "%.0f MB" % (kb / 1024)
    row("home settled, RSS (peer: its busy scene at 1920x1080)", mb(memory["home_kb"]), mb(peer_kb),
        "%.2f" % (memory["home_kb"] / peer_kb), "<= 1.0")
    row("home again after a tour of every screen, RSS", mb(memory["home_again_kb"]), mb(memory["home_kb"]),
        "%.2f" % (memory["home_again_kb"] / memory["home_kb"]), "<= 1.05 (to the first home)")
    memory_parts(memory)
    row("tap-to-sound: a sound's start to the mixer, median / p90", "%.1f / %.1f ms" % tap, "", "",
        "<= 10 / 15 ms")
    row("headless: 120 s of home, times real time", "%.0fx" % headless, "", "", "")

if __name__ == "__main__":
    main()
