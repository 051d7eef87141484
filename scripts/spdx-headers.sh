#!/usr/bin/env bash
# Gives every tracked source file its licence line: "// SPDX-License-Identifier: GPL-3.0-or-later"
# as the first line of C and C++ files, "# SPDX-License-Identifier: GPL-3.0-or-later" after the
# shebang (or first) of Python and shell scripts. A file that has the line already is left alone,
# so running it again changes nothing. Run from anywhere in the tree; it prints what it changed.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

readonly ID="SPDX-License-Identifier: GPL-3.0-or-later"

# Inserts `line` before line `at` (1: the first) of `file`, keeping its mode.
insert_line() {
    local file=$1 at=$2 line=$3 tmp
    tmp=$(mktemp "$file.XXXXXX")
    { head -n "$((at - 1))" "$file"; printf '%s\n' "$line"; tail -n "+$at" "$file"; } > "$tmp"
    chmod --reference="$file" "$tmp"
    mv "$tmp" "$file"
    echo "$file"
}

# The line is looked for near the top only: a file that merely mentions it further down still
# gets its own.
has_id() { head -n 3 "$1" | grep -qF "$ID"; }

git ls-files -z -- '*.cpp' '*.h' '*.c' '*.h.in' | while IFS= read -r -d '' file; do
    has_id "$file" || insert_line "$file" 1 "// $ID"
done

git ls-files -z -- '*.py' '*.sh' | while IFS= read -r -d '' file; do
    has_id "$file" && continue
    if [[ $(head -c 2 "$file") == "#!" ]]; then
        insert_line "$file" 2 "# $ID"
    else
        insert_line "$file" 1 "# $ID"
    fi
done
