#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the WebAssembly app into build-web/ (or $1) with Debian's emscripten: the program for node
# (build-web/nobbelo runs it) and the web page (the static site build-web/site/, index.html at its
# root, with the pack, when there is one, in site/assets/). Warnings are errors, as in the native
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
# stb_decode: the page's own picture decoder alone, for bench/page_pictures_bench.js.
cmake --build "$out" -j "$jobs" --target nobbelo nobbelo_page engine_gles stb_decode

# The installable app around the page (scripts/web-site.py): the generated pack (`make assets`)
# in site/assets with its index, learned from the native app's walk of every screen, which the page
# fetches screen by screen; the manifest and its icons; the service worker, stamped with the
# build's hash.
pack=assets
site=$out/site
native=${NATIVE_BUILD:-build}
rm -f "$site/pack.js" "$site/pack.data" # the whole pack loaded before the start, as it once was
if [ -d "$pack" ] && [ -x "$native/app/nobbelo" ]; then
    python3 scripts/web-site.py "$site" "$pack" "$native/app/nobbelo" "$native/packaging/icons"
else
    echo "No pack in $pack or no native app in $native yet (make assets): the page has no pack"
fi
