#!/usr/bin/env bash
# Runs a command with an X display: the session's own, or a virtual one (Xvfb) when there is none,
# so that the real-window tests can run on a machine without a screen.
set -euo pipefail
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] || ! command -v xvfb-run >/dev/null; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
