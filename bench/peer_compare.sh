#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Our figures beside the peer engine's (Debian's `love`) on the same work, with their ratios: see
# bench/peer_compare.py. Every window of the comparison goes to one virtual display.
#
#   bench/peer_compare.sh BUILD_DIR        (RUNS=5 rounds by default; ONLY=start for the start alone)
set -euo pipefail
build=$1
here=$(dirname "$0")
for program in app/nobbelo bench/busy_scene bench/start_floor bench/sdl_media_bench; do
    [[ -x "$build/$program" ]] || { echo "build first: $build/$program" >&2; exit 1; }
done
for tool in love xvfb-run python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 1; }
done
xvfb-run -a -s "-screen 0 1920x1080x24" python3 "$here/peer_compare.py" "$build"
