#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the project needs: the lists are the debian-packages.txt files of
# the tree (one package a line, '#' starts a comment). Safe to run again; uses sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(find . -name debian-packages.txt -not -path './build*' -print0 \
    | xargs -0 cat | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# A node of its own (not Debian's) brings its npm, and Debian's npm would not go with it.
command -v npm > /dev/null || missing+=(npm)
if [[ ${#missing[@]} -ne 0 ]]; then
    as_root=()
    if [[ $(id -u) -ne 0 ]]; then
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' node modules, exactly as their lock file pins them (no browser download: the
# tests run Debian's chromium), installed again only when the lock file has changed.
browser=tests/browser
if [[ ! -f $browser/node_modules/.package-lock.json || $browser/package-lock.json -nt $browser/node_modules/.package-lock.json ]]; then
    (cd $browser && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
