#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Our figures beside the peer engine's on the same work, one after the other in one run, and their
# ratios: the busy scene's CPU per frame, the window's start and peak memory, the headless start,
# memory and speed. The machine is shared and noisy, so only a ratio of two figures taken moments
# apart means anything; nothing here passes or fails on a time.
#
#   bench/peer_compare.sh BUILD_DIR PEER_DIR
#
# PEER_DIR holds the peer's reference scenes and run-peer.sh (the busy scene of render_bench and a
# trivial app, for the Debian package `love`). Our window figures are taken under the same virtual
# 1920 x 1080 display as the peer's.
set -euo pipefail
build=$1
peer=$2
nobbelo=$build/app/nobbelo
[[ -x "$nobbelo" && -x "$build/bench/render_bench" ]] || { echo "build first: $nobbelo, render_bench" >&2; exit 1; }
[[ -x "$peer/run-peer.sh" ]] || { echo "no peer scenes in '$peer' (set PEER_DIR)" >&2; exit 1; }
command -v love >/dev/null || { echo "the peer engine is missing: scripts/install-deps.sh installs it" >&2; exit 1; }

RUNS=${RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Every run starts on home in Danish (no language screen first); a window run gets a documents
# folder of its own, so that no family's settings change what it shows, and the fixed clock, so
# that its one frame is drawn however long the start took (on the real clock a start slower than
# the duration ends before any frame).
inner=$out/ours.sh
cat > "$inner" <<'IN'
#!/usr/bin/env bash
set -u
build=$1; out=$2; runs=$3
nobbelo=$build/app/nobbelo
# "wall_seconds peak_kB" of one run, the wall time to the millisecond.
timed() {
    local file=$1 log=$2 t0 t1
    shift 2
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$file.kb" "$@" > /dev/null 2>> "$log"
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) $(tail -n 1 "$file.kb")" | awk '{print $1 / 1000, $2}' > "$file"
}
"$build/bench/render_bench" --benchmark_filter='BM_BusyFrame/default_renderer' \
    --benchmark_format=json > "$out/render.json" 2> "$out/render.log"
for i in $(seq "$runs"); do
    docs=$(mktemp -d "$out/docs.XXXXXX")
    timed "$out/window$i" "$out/window.log" "$nobbelo" --window 1136x640 --fixed-clock --duration 1 \
        --language dk --documents "$docs"
    timed "$out/headless$i" "$out/headless.log" "$nobbelo" --headless --duration 1 --language dk
done
timed "$out/long" "$out/headless.log" "$nobbelo" --headless --duration 120000 --language dk --seed 7
IN
chmod +x "$inner"
xvfb-run -a -s "-screen 0 1920x1080x24" "$inner" "$build" "$out" "$RUNS"
"$peer/run-peer.sh" > "$out/peer"

# The median of the first (wall seconds) or second (peak kB) field of a figure's runs.
median() {
    local field=$1
    shift
    for f in "$@"; do tail -n 1 "$f"; done | awk -v k="$field" '{print $k}' | sort -g |
        awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
runsOf() { for i in $(seq "$RUNS"); do echo "$out/$1$i"; done; }
busy=$(sed -n 's/.*"cpu_median_ms": *\([0-9.e+-]*\).*/\1/p' "$out/render.json" | head -n 1)
[[ -n "$busy" ]] || { cat "$out/render.log" >&2; echo "render_bench gave no figure" >&2; exit 1; }
windowS=$(median 1 $(runsOf window))
windowKB=$(median 2 $(runsOf window))
headlessS=$(median 1 $(runsOf headless))
headlessKB=$(median 2 $(runsOf headless))
read -r longS _ < <(tail -n 1 "$out/long")
peerBusy=$(sed -n 's/^busy cpu_ms_per_frame=\([0-9.]*\).*/\1/p' "$out/peer")
peerKB=$(sed -n 's/^busy .*rss_kb=\([0-9]*\).*/\1/p' "$out/peer")
peerStart=$(sed -n 's/^start wall_s=\([0-9.]*\).*/\1/p' "$out/peer")

awk -v busy="$busy" -v pbusy="$peerBusy" -v ws="$windowS" -v ps="$peerStart" -v wkb="$windowKB" \
    -v pkb="$peerKB" -v hs="$headlessS" -v hkb="$headlessKB" -v long="$longS" -v runs="$RUNS" 'BEGIN {
    ratio = "%-58s %10s %10s %7.2f  goal %s\n"
    plain = "%-58s %10s %10s %7s  goal %s\n"
    printf "%-58s %10s %10s %7s\n", "figure (medians of " runs " runs)", "ours", "peer", "ratio"
    printf ratio, "busy scene, CPU per frame", sprintf("%.1f ms", busy), sprintf("%.1f ms", pbusy),
        busy / pbusy, "<= 0.5"
    printf ratio, "window start to the first frame of home", sprintf("%.2f s", ws), sprintf("%.2f s", ps),
        ws / ps, "<= 1.5"
    printf ratio, "window run peak memory vs the peer busy scene", sprintf("%.0f MB", wkb / 1024),
        sprintf("%.0f MB", pkb / 1024), wkb / pkb, "<= 1.0"
    printf plain, "headless start to the first frame of home", sprintf("%.0f ms", hs * 1000), "", "",
        "<= 50 ms"
    printf plain, "headless peak memory", sprintf("%.0f MB", hkb / 1024), "", "", "<= 60 MB"
    printf plain, "headless 120 s of home, times real time", sprintf("%.0fx", long > 0 ? 120 / long : 0),
        "", "", ">= 1000x"
}'
