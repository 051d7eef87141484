#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the WebAssembly app into build-web/ (or $1) with Debian's emscripten: the program for node
# (build-web/nobbelo runs it) and the web page (the static site build-web/site/, index.html at its
# root, with the pack, when there is one, in site/pack.data). Warnings are errors, as in the native
# build. Emscripten's compiler steps run on Debian's node and python,
# whatever else comes first on the PATH, and find Debian's node modules (acorn).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}
jobs=${JOBS:-$(nproc)}
export PATH=/usr/bin:$PATH
export NODE_PATH=/usr/share/nodejs
export EMSDK_PYTHON=/usr/bin/python3
export EM_NODE_JS=/usr/bin/node
launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
emcmake cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DNOBBELO_WERROR=ON "${launcher[@]}" ${WEB_CMAKE_FLAGS:-}
cmake --build "$out" -j "$jobs" --target nobbelo nobbelo_page

# The page's pack: the generated one (`make assets`), loaded whole before the program starts, as
# the program's folder /site/assets. Packed again only when a file of it is newer than the package.
pack=assets
site=$out/site
if [ -d "$pack" ] && { [ ! -f "$site/pack.data" ] || [ -n "$(find "$pack" -newer "$site/pack.data" -print -quit)" ]; }; then
    echo "Packing $pack for the page"
    python3 /usr/share/emscripten/tools/file_packager.py "$site/pack.data.new" --preload "$pack@/site/assets" \
        --js-output="$site/pack.js.new" --no-node 2>&1 > /dev/null | { grep -v FORCE_FILESYSTEM || true; } >&2
    # The loader names the data file it was made with: it is told its final name.
    sed -i 's/pack\.data\.new/pack.data/g' "$site/pack.js.new"
    mv "$site/pack.data.new" "$site/pack.data"
    mv "$site/pack.js.new" "$site/pack.js"
elif [ ! -d "$pack" ]; then
    echo "No pack in $pack yet (make assets): the page has none"
fi
