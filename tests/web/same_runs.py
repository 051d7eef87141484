# SPDX-License-Identifier: GPL-3.0-or-later
"""The WebAssembly app is the native app: the same input gives the same output.

    same_runs.py NATIVE WEB ASSETS WORKDIR tour SCRIPT
        the script (--language all, seed 7; then in Dutch with another window size, the
        simulator, a kiosk and a duration) on both: the same trace, line for line.
    same_runs.py NATIVE WEB ASSETS WORKDIR toddler --seeds 1,2,3 --events N
        a toddler of tests/e2e/players/soak_player.py plays each seed's run by sight on the native
        app, which records its input; then each recorded script plays on both in every language:
        the same trace, line for line.
    same_runs.py NATIVE WEB ASSETS WORKDIR failures
        a bad script line (in a file and streamed), a missing script and a missing asset folder:
        the same exit code and the same message on both.

The figure of the process's memory in the low-memory log line is the platform's own and may
differ, as it does between two native runs; every other character must be the same. Python 3
standard library only.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys

LANGUAGES = ["all", "dk", "se", "no", "nl"]
SCENES = ["home", "package_select", "play_song", "memory_game", "puzzle_game", "shape_matching"]
MEMORY = re.compile(r"(MemUsage (?:before|after) cleanup: )[0-9.e+-]+")
HERE = os.path.dirname(os.path.abspath(__file__))
SOAK = os.path.join(HERE, "..", "e2e", "players", "soak_player.py")


def run(binary, args, stdin=None):
    return subprocess.run([binary] + args, input=stdin, capture_output=True, text=True, timeout=3600)


def trace_of(binary, assets, script, seed, language, out, extra):
    documents = out + ".documents"
    shutil.rmtree(documents, ignore_errors=True)  # a fresh start: no settings of an earlier run
    if os.path.exists(out):
        os.remove(out)  # never an earlier run's trace in place of this one's
    result = run(binary, ["--headless", "--assets", assets, "--seed", str(seed), "--language", language,
                          "--script", script, "--trace", out, "--documents", documents,
                          "--screenshot-dir", out + ".screenshots"] + extra)
    if not os.path.exists(out):
        sys.stderr.write(result.stderr)
        return result.returncode, []
    with open(out) as f:
        lines = [MEMORY.sub(r"\1N", line) for line in f]
    return result.returncode, lines


def same_trace(native, web, assets, script, seed, language, workdir, extra=()):
    """Empty when both runs agree; else what differs. `extra`: further options for both."""
    label = "".join(os.path.basename(a) for a in extra).replace("-", "_")  # a file option by its name alone
    name = "%s-%d-%s%s" % (os.path.basename(script), seed, language, label)
    native_code, native_lines = trace_of(native, assets, script, seed, language,
                                         os.path.join(workdir, name + ".native.jsonl"), list(extra))
    web_code, web_lines = trace_of(web, assets, script, seed, language, os.path.join(workdir, name + ".web.jsonl"),
                                   list(extra))
    faults = []
    if native_code != web_code:
        faults.append("%s: exit code %d natively, %d in WebAssembly" % (name, native_code, web_code))
    if native_lines != web_lines:
        diff = list(difflib.unified_diff(native_lines, web_lines, "native", "web", n=2))
        faults.append("%s: the traces differ (%d lines natively, %d in WebAssembly):\n%s"
                      % (name, len(native_lines), len(web_lines), "".join(diff[:40])))
    if not native_lines:
        faults.append("%s: no trace" % name)
    print("%s: %d lines, exit code %d" % (name, len(native_lines), native_code), flush=True)
    return faults


def tour(args):
    # As the README shows it, and again with the rest of the options that change a headless run.
    code_file = os.path.join(args.workdir, "kiosk-code")
    with open(code_file, "w") as f:
        f.write("2718\n")
    other = ("--window", "800x600", "--simulator", "--kiosk", "--kiosk-code-file", code_file, "--duration", "30000")
    return (same_trace(args.native, args.web, args.assets, args.script, 7, "all", args.workdir) +
            same_trace(args.native, args.web, args.assets, args.script, 5, "nl", args.workdir, other))


def toddler(args):
    recorded = os.path.join(args.workdir, "recorded")
    os.makedirs(recorded, exist_ok=True)
    for name in os.listdir(recorded):
        os.remove(os.path.join(recorded, name))
    # The soak's own verdict (every screen reached by each seed, no count grown) is not this test's:
    # only its recorded input is.
    subprocess.run([sys.executable, SOAK, "events", args.native, args.assets, "--seeds", args.seeds,
                    "--events", str(args.events), "--record", recorded], stdout=subprocess.DEVNULL)
    scripts = sorted(os.listdir(recorded))
    if not scripts:
        return ["the toddler recorded nothing"]
    faults, shown = [], set()
    for name in scripts:
        seed = int(name.split("-")[1])
        for language in LANGUAGES:
            faults += same_trace(args.native, args.web, args.assets, os.path.join(recorded, name), seed, language,
                                 args.workdir)
            with open(os.path.join(args.workdir, "%s-%d-%s.native.jsonl" % (name, seed, language))) as f:
                shown.update(json.loads(line).get("name") for line in f if '"ev":"scene"' in line)
    faults += ["the toddler's runs never showed %s" % scene for scene in SCENES if scene not in shown]
    return faults


def message(result, binary):
    """Standard error with the program's name taken out of it, which is each binary's own."""
    return result.stderr.replace(binary, "PROGRAM")


def failures(args):
    bad = os.path.join(args.workdir, "bad.txt")
    with open(bad, "w") as f:
        f.write("wait 100\ntap 10 ten\n")
    cases = [
        ("a bad line in a script file", ["--script", bad], None),
        ("a bad line streamed", ["--script", "-"], "wait 100\ntouch 1 sideways 3 4\nwait 100\n"),
        ("a missing script", ["--script", os.path.join(args.workdir, "no-such-script.txt")], None),
        ("a missing asset folder", ["--assets", os.path.join(args.workdir, "no-such-pack")], None),
        ("a bad option", ["--window", "0x0"], None),
    ]
    faults = []
    for what, extra, stdin in cases:
        common = ["--headless", "--seed", "1", "--language", "dk", "--documents", os.path.join(args.workdir, "docs")]
        if "--assets" not in extra:
            common += ["--assets", args.assets]
        native, web = run(args.native, common + extra, stdin), run(args.web, common + extra, stdin)
        print("%s: exit code %d, %r" % (what, native.returncode, message(native, args.native).splitlines()[:1]),
              flush=True)
        if native.returncode == 0:
            faults.append("%s: the native app did not fail" % what)
        if (native.returncode, message(native, args.native)) != (web.returncode, message(web, args.web)):
            faults.append("%s: natively exit code %d and\n%s\nin WebAssembly exit code %d and\n%s"
                          % (what, native.returncode, native.stderr, web.returncode, web.stderr))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("native")
    parser.add_argument("web")
    parser.add_argument("assets")
    parser.add_argument("workdir")
    sub = parser.add_subparsers(dest="mode", required=True)
    sub.add_parser("tour").add_argument("script")
    t = sub.add_parser("toddler")
    t.add_argument("--seeds", default="1,2,3")
    t.add_argument("--events", type=int, default=20000)
    sub.add_parser("failures")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    faults = {"tour": tour, "toddler": toddler, "failures": failures}[args.mode](args)
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
