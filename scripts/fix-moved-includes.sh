#!/bin/sh
# Rewrites includes of moved headers (scripts/moved-headers.txt) to their new paths: in the
# files named, or in every tracked source when none is named. For work begun before a move.
# Files without such an include are left untouched.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -eq 0 ]; then
    set -- $(git ls-files '*.cpp' '*.c' '*.h' '*.hpp')
fi
old=$(mktemp)
trap 'rm -f "$old"' EXIT
awk '!/^#/ && NF == 2 { printf "#include \"%s\"\n", $1 }' scripts/moved-headers.txt > "$old"
script=$(awk '!/^#/ && NF == 2 { gsub(/[.]/, "\\.", $1); printf "s#include \"%s\"#include \"%s\"#;", $1, $2 }' \
    scripts/moved-headers.txt)
for file in "$@"; do
    if grep -q -F -f "$old" "$file" 2>/dev/null; then
        sed -i "$script" "$file"
        echo "$file"
    fi
done
