#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the WebAssembly app into build-web/ (or $1) with Debian's emscripten: warnings are
# errors, as in the native build. Emscripten's compiler steps run on Debian's node and python,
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
cmake --build "$out" -j "$jobs" --target nobbelo engine_gles
