#!/bin/sh
# Checks the layer table (scripts/layers.txt) against the sources: every `#include "folder/..."`
# of a folder named in the table must name the folder itself, include/ ("vnt/...") or a folder
# its line allows. Prints each include that breaks the table as file:line and fails; also fails
# when two folders allow each other without a "both" line saying so.
#
# Usage: scripts/check-layers.sh [repository root]   (default: the folder above this script)
#        scripts/check-layers.sh --matrix [root]      (prints who includes whom, and how often)
set -eu

matrix=0
if [ "${1:-}" = "--matrix" ]; then
    matrix=1
    shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
table=$root/scripts/layers.txt
cd "$root"

# Every quoted include naming a folder, as "file<TAB>line<TAB>folder<TAB>include", for the
# folders the table names (a file's folder is its first path component).
folders=$(awk -F: '!/^[ \t]*(#|$)/ && !/^(both|except)[ \t]/ { sub(/[ \t]+$/, "", $1); print $1 }' "$table")
if [ -z "$folders" ]; then
    echo "layer check: $table names no folder" >&2
    exit 1
fi
includes=$(for folder in $folders; do
    [ -d "$folder" ] || continue
    find "$folder" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) \
        -exec awk '
            match($0, /^[ \t]*#[ \t]*include[ \t]*"[A-Za-z0-9_.-]+\//) {
                text = substr($0, RSTART, RLENGTH)
                sub(/^[^"]*"/, "", text); sub(/\/$/, "", text)
                path = $0; sub(/^[^"]*"/, "", path); sub(/".*$/, "", path)
                printf "%s\t%d\t%s\t%s\n", FILENAME, FNR, text, path
            }' {} +
done | sort -t "$(printf '\t')" -k1,1 -k2,2n)
if [ -z "$includes" ]; then
    echo "layer check: no include found under the folders of $table" >&2
    exit 1
fi

if [ "$matrix" = 1 ]; then
    printf '%s\n' "$includes" | awk -F'\t' 'NF >= 3 {
        split($1, part, "/"); if (part[1] != $3 && $3 != "vnt") count[part[1] " -> " $3]++ }
        END { for (pair in count) printf "%6d  %s\n", count[pair], pair }' | sort -k2
    exit 0
fi

printf '%s\n' "$includes" | awk -F'\t' -v table="$table" '
    BEGIN {
        while ((getline line < table) > 0) {
            sub(/#.*/, "", line)
            if (line ~ /^[ \t]*$/) continue
            n = split(line, word, /[ \t]+/)
            if (word[1] == "both") { both[word[2] " " word[3]] = 1; both[word[3] " " word[2]] = 1; continue }
            if (word[1] == "except") { except[word[2] " " word[3]] = 1; continue }
            split(line, half, ":")
            folder = half[1]; gsub(/[ \t]/, "", folder)
            known[folder] = 1
            m = split(half[2], allowed, /[ \t]+/)
            for (i = 1; i <= m; i++) if (allowed[i] != "") may[folder " " allowed[i]] = 1
        }
        bad = 0
    }
    NF >= 4 {
        split($1, part, "/")
        from = part[1]
        if ($3 == from || $3 == "vnt" || (from " " $3) in may || ($1 " " $3) in except) next
        # Only folders of the repository count; a same-named system header path is not ours.
        if (system("test -d \"" $3 "\"") != 0) next
        printf "%s:%d: #include \"%s\": %s/ may not include %s/\n", $1, $2, $4, from, $3
        bad++
    }
    END {
        for (pair in may) {
            split(pair, p, " ")
            if ((p[2] " " p[1]) in may && p[1] < p[2] && !((p[1] " " p[2]) in both)) {
                printf "scripts/layers.txt: %s and %s may include each other: add \"both %s %s\"\n", p[1], p[2], p[1], p[2]
                bad++
            }
        }
        if (bad) {
            printf "layer check: %d include(s) or table line(s) break the layers (scripts/layers.txt)\n", bad
            exit 1
        }
        print "layer check: every include keeps to the layer table"
    }'
