#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with an X display: the session's own, or a virtual one (Xvfb) when there is none,
# so that the real-window tests can run on a machine without a screen. Where it gives a display,
# tests that need a window fail when they cannot open one (NOBBELO_WINDOW_TESTS=required) rather
# than skip; without Xvfb they skip and say why.
set -euo pipefail
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    NOBBELO_WINDOW_TESTS=required exec "$@"
fi
if ! command -v xvfb-run >/dev/null; then
    exec "$@"
fi
NOBBELO_WINDOW_TESTS=required exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
