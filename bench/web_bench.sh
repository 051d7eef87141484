#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly app's headless speed beside the native one's on the same run, and its sizes.
# The run: a toddler's input over every screen (tests/e2e/players/soak_player.py, recorded once on
# the native app), played from its file on each binary; the best of three wall times each.
# Usage: web_bench.sh NATIVE_BINARY WEB_BUILD_FOLDER [EVENTS]
set -euo pipefail
native=$(readlink -f "$1")
web_build=$(readlink -f "$2")
events=${3:-40000}
root=$(cd "$(dirname "$0")/.." && pwd)
assets=$root/assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/tests/e2e/players/soak_player.py" events "$native" "$assets" --seeds 1 --events "$events" \
    --record "$work" > /dev/null || true
script=$(ls "$work"/seed-1-*.txt | head -n 1)

best_of_three() {
    local best=
    for _ in 1 2 3; do
        rm -rf "$work/documents"
        local start end
        start=$(date +%s.%N)
        "$1" --headless --seed 1 --language se --assets "$assets" --documents "$work/documents" --script "$script" \
            > /dev/null 2>&1
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-}" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
    done
    echo "$best"
}

app_s=$(awk '/^wait /{ms += $2} END {printf "%.0f", ms / 1000}' "$script")
native_s=$(best_of_three "$native")
web_s=$(best_of_three "$web_build/nobbelo")
echo "web_bench: a toddler's run of $(wc -l < "$script") lines (~${app_s} s of app time), headless, best of 3:"
awk -v n="$native_s" -v w="$web_s" 'BEGIN {printf "  native %.2f s, WebAssembly (node) %.2f s: %.2fx\n", n, w, w / n}'
for file in "$web_build/app/nobbelo.wasm" "$web_build/app/nobbelo.js"; do
    printf '  %s: %d bytes, %d gzipped\n' "$(basename "$file")" "$(stat -c %s "$file")" "$(gzip -9c "$file" | wc -c)"
done
