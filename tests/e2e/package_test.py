# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop package as a family's machine gets it: CPack makes the .deb (what `make package`
runs after the build), dpkg -x unpacks it into a temporary root, and from there

- the installed binary, run headless without --assets, finds its pack relative to itself and
  reaches home with no missing picture or sound;
- it finds its modules relative to itself too: a screenshot is drawn (the platform module), and
  in a window the sing-along's video opens (the media module);
- --version says the package's version, and --help lists every option the man page describes
  and the other way round;
- the desktop entry and the AppStream metainfo validate, every hicolor icon has the size its
  folder names, the man page formats without a warning;
- the package's dependencies were computed (the SDL and FFmpeg libraries are among them), and
  lintian finds no error.

    python3 package_test.py BUILD_DIR APP_ID
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "players"))
from nobbelo_player import Player  # noqa: E402

ICON_SIZES = (48, 64, 128, 256, 512)
# From home to the bear's sing-along, whose video opens there, and out again.
TO_THE_SING_ALONG = "wait 2400\ntap 240 160\nwait 11100\ntap 240 160\nwait 1500\ntap 240 140\nwait 1500\n" \
    "tap 80 145\nwait 1000\nquit\n"


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode, result.stdout, result.stderr))
    return result.stdout + result.stderr


def make_deb(build, out):
    run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError("expected one .deb in %s, found %s" % (out, debs))
    return os.path.join(out, debs[0])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def check_files(root, app_id):
    share = os.path.join(root, "usr", "share")
    run("desktop-file-validate", os.path.join(share, "applications", app_id + ".desktop"))
    run("appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", app_id + ".metainfo.xml"))
    for n in ICON_SIZES:
        icon = os.path.join(share, "icons", "hicolor", "%dx%d" % (n, n), "apps", app_id + ".png")
        if png_size(icon) != (n, n):
            raise AssertionError("%s is %s, not %dx%d" % (icon, png_size(icon), n, n))
    man = os.path.join(share, "man", "man6", "nobbelo.6.gz")
    warnings = subprocess.run(
        ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", man],
        capture_output=True, text=True, env=dict(os.environ, MANROFFSEQ=""),
    ).stderr
    if warnings.strip():
        raise AssertionError("the man page has warnings:\n" + warnings)
    with gzip.open(man, "rt") as f:
        return f.read()


def options_in(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text.replace("\\-", "-")))


def check_binary(binary, version, man_page):
    said = run(binary, "--version").strip()
    if said != "nobbelo " + version:
        raise AssertionError("--version says %r, the package is %s" % (said, version))
    help_options, man_options = options_in(run(binary, "--help")), options_in(man_page)
    if help_options != man_options:
        raise AssertionError(
            "--help and the man page differ: only in --help %s, only in the man page %s"
            % (sorted(help_options - man_options), sorted(man_options - help_options))
        )

    with Player(binary, language="dk") as p:  # no --assets: the installed pack
        p.wait_for_scene("home")
        p.wait_until_gone(timeout_ms=30000, path="images/splash/*")  # the intro spoken, the theme on
        p.wait_until_still(path="images_dk/menu/menu-song-btn-dk.png")
        missing = p.events("image", op="missing")
        failed = [j for j in p.events("sound") if j.get("ok") is False]
        if missing or failed:
            raise AssertionError("the installed pack lacks pictures %s, sounds %s" % (missing, failed))
        if not p.events("sound", op="play"):
            raise AssertionError("home played no sound")
        if p.quit() != 0:
            raise AssertionError("the installed binary did not end cleanly")

    shots = tempfile.mkdtemp(prefix="nobbelo-package-shots-")
    try:
        script = os.path.join(shots, "script.txt")
        with open(script, "w") as f:
            f.write("wait 200\nscreenshot home\n")
        run(binary, "--headless", "--language", "dk", "--duration", "400", "--script", script,
            "--screenshot-dir", shots)
        if png_size(os.path.join(shots, "home.png"))[0] <= 2:
            raise AssertionError("the installed binary drew no screenshot: no platform module")
        # Only a window decodes a video: the media module is found there.
        if os.environ.get("DISPLAY") or os.environ.get("NOBBELO_WINDOW_TESTS") == "required":
            with open(script, "w") as f:
                f.write(TO_THE_SING_ALONG)
            trace = run(binary, "--window", "640x360", "--fixed-clock", "--language", "dk", "--seed", "7",
                        "--documents", shots, "--trace", "-", "--script", script)
            videos = [line for line in trace.splitlines() if '"ev":"video"' in line and '"op":"load"' in line]
            if not videos or '"ok":true' not in videos[0]:
                raise AssertionError("the installed binary's window opened no video: no media module? %s" % videos)
        else:
            print("package: no display, the media module is not tried")
    finally:
        shutil.rmtree(shots)


def check_package(deb):
    fields = run("dpkg-deb", "--field", deb, "Version", "Depends")
    version = re.search(r"^Version: (\S+)", fields, re.M).group(1)
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    for library in ("libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libavcodec"):
        if library not in depends:
            raise AssertionError("%s is not among the computed dependencies: %s" % (library, depends))
    report = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
    if report.returncode != 0:
        raise AssertionError("lintian:\n" + report.stdout + report.stderr)
    print(report.stdout, end="")  # the warnings left, for the log
    return version


def main(build, app_id):
    work = tempfile.mkdtemp(prefix="nobbelo-package-")
    try:
        deb = make_deb(build, os.path.join(work, "out"))
        version = check_package(deb)
        root = os.path.join(work, "root")
        run("dpkg", "-x", deb, root)
        man_page = check_files(root, app_id)
        check_binary(os.path.join(root, "usr", "bin", "nobbelo"), version, man_page)
        print("package: %s unpacked, validated and started from its own tree" % os.path.basename(deb))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(*sys.argv[1:3])
