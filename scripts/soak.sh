#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The soak (`make soak`, not part of `make test`): the toddler of tests/e2e/players/soak_player.py
# over every screen, SOAK_EVENTS events (10^6) shared among SOAK_SEEDS in the sanitizer build, one
# run per seed side by side; and at the same time SOAK_HOURS (10) of app time in the main build
# with its memory watched (seed SOAK_RSS_SEED, 1). Each run's output goes to $ASAN_BUILD/soak/,
# and all of it is shown at the end; the input of the sanitized runs is kept there too, to play a
# fault again.
set -uo pipefail

build=${BUILD:-build}
asan_build=${ASAN_BUILD:-build-asan}
assets=${SOAK_ASSETS:-assets}
events=${SOAK_EVENTS:-1000000}
seeds=${SOAK_SEEDS:-1 2 3 4}
hours=${SOAK_HOURS:-10}
rss_seed=${SOAK_RSS_SEED:-1}
player=tests/e2e/players/soak_player.py
out=$asan_build/soak

rm -rf "$out"
mkdir -p "$out"
read -r -a seed_list <<<"$seeds"
per_seed=$((events / ${#seed_list[@]}))

pids=()
for seed in "${seed_list[@]}"; do
    ASAN_OPTIONS=${ASAN_TEST_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0} LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
        python3 "$player" events "$asan_build/app/nobbelo" "$assets" --seeds "$seed" --events "$per_seed" \
        --record "$out" >"$out/events-$seed.log" 2>&1 &
    pids+=($!)
done
python3 "$player" rss "$build/app/nobbelo" "$assets" --hours "$hours" --seed "$rss_seed" >"$out/rss.log" 2>&1 &
pids+=($!)

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for seed in "${seed_list[@]}"; do
    cat "$out/events-$seed.log"
done
echo "release run, $hours hours of app time:"
cat "$out/rss.log"
[ "$status" -eq 0 ] && echo "soak: clean" || echo "soak: FAILED"
exit "$status"
