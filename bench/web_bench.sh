#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The WebAssembly app's headless speed beside the native one's on the same run, and its sizes.
# The run: a toddler's input over every screen (tests/e2e/players/soak_player.py, recorded once on
# the native app), played from its file on each binary in interleaved rounds.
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

# Wall seconds of one headless run of the script on a binary.
timed_run() {
    rm -rf "$work/documents"
    local start end
    start=$(date +%s.%N)
    "$1" --headless --seed 1 --language se --assets "$assets" --documents "$work/documents" --script "$script" \
        > /dev/null 2>&1
    end=$(date +%s.%N)
    echo "$start $end" | awk '{print $2 - $1}'
}

# Interleaved rounds, the first binary of each round alternating, so that a change in the machine's
# load falls on both alike; the figure is the median of the rounds' ratios.
rounds=${ROUNDS:-5}
: > "$work/rounds"
for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
        n=$(timed_run "$native"); w=$(timed_run "$web_build/nobbelo")
    else
        w=$(timed_run "$web_build/nobbelo"); n=$(timed_run "$native")
    fi
    echo "$n $w" >> "$work/rounds"
done
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
native_s=$(awk '{print $1}' "$work/rounds" | median)
web_s=$(awk '{print $2}' "$work/rounds" | median)
ratio=$(awk '{print $2 / $1}' "$work/rounds" | median)
app_s=$(awk '/^wait /{ms += $2} END {printf "%.0f", ms / 1000}' "$script")
echo "web_bench: a toddler's run of $(wc -l < "$script") lines (~${app_s} s of app time), headless, $rounds interleaved rounds:"
awk -v n="$native_s" -v w="$web_s" -v r="$ratio" \
    'BEGIN {printf "  median native %.2f s, WebAssembly (node) %.2f s; median of the rounds\x27 ratios %.2fx\n", n, w, r}'
for file in "$web_build/app/nobbelo.wasm" "$web_build/app/nobbelo.js"; do
    printf '  %s: %d bytes, %d gzipped\n' "$(basename "$file")" "$(stat -c %s "$file")" "$(gzip -9c "$file" | wc -c)"
done
