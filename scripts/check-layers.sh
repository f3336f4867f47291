#!/bin/sh
# Checks the layer table (scripts/layers.txt) against the sources: every `#include "folder/..."`
# of a folder named in the table must name the folder itself, include/ ("vnt/...") or a folder
# its line allows. A table line may name a sub-folder ("platform/term:"): its files and the
# includes of its headers belong to it, not to the folder above. Prints each include that
# breaks the table as file:line and fails. Prints how many pairs of folders the table declares
# two-way ("both A B") and fails when two folders allow each other without such a line, and
# when a declared pair is stale or one-way (its lines or its includes do not go both ways).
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

# The top folders of the table's folders (a sub-folder line is searched within its top folder).
folders=$(awk -F: '!/^[ \t]*(#|$)/ && !/^(both|except)[ \t]/ { sub(/[ \t]+$/, "", $1); sub(/\/.*/, "", $1); print $1 }' "$table" | sort -u)
if [ -z "$folders" ]; then
    echo "layer check: $table names no folder" >&2
    exit 1
fi
# Every quoted include naming a folder, as "file<TAB>line<TAB>include".
includes=$(for folder in $folders; do
    [ -d "$folder" ] || continue
    find "$folder" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) \
        -exec awk '
            /^[ \t]*#[ \t]*include[ \t]*"[A-Za-z0-9_.-]+\// {
                path = $0; sub(/^[^"]*"/, "", path); sub(/".*$/, "", path)
                printf "%s\t%d\t%s\n", FILENAME, FNR, path
            }' {} +
done | sort -t "$(printf '\t')" -k1,1 -k2,2n)
if [ -z "$includes" ]; then
    echo "layer check: no include found under the folders of $table" >&2
    exit 1
fi

check() {
printf '%s\n' "$includes" | awk -F'\t' -v table="$table" -v matrix="$matrix" '
    # The folder a path belongs to: the longest folder of the table it lies in, else its first
    # component.
    function owner(path,    best, f) {
        best = ""
        for (f in known) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
        if (best == "") { best = path; sub(/\/.*/, "", best) }
        return best
    }
    BEGIN {
        while ((getline line < table) > 0) {
            sub(/#.*/, "", line)
            if (line ~ /^[ \t]*$/) continue
            n = split(line, word, /[ \t]+/)
            if (word[1] == "both") { both[word[2] " " word[3]] = 1; order[++pairs] = word[2] " " word[3]; continue }
            if (word[1] == "except") { except[word[2] " " word[3]] = 1; continue }
            split(line, half, ":")
            folder = half[1]; gsub(/[ \t]/, "", folder)
            known[folder] = 1
            m = split(half[2], allowed, /[ \t]+/)
            for (i = 1; i <= m; i++) if (allowed[i] != "") may[folder " " allowed[i]] = 1
        }
        bad = 0
    }
    NF >= 3 {
        from = owner($1); to = owner($3)
        if (to == from || to == "vnt") next
        # Only folders of the repository count; a same-named system header path is not ours.
        if (!(to in isdir)) isdir[to] = system("test -d \"" to "\"") == 0
        if (!isdir[to]) next
        count[from " " to]++
        if ((from " " to) in may || ($1 " " to) in except) next
        if (!matrix) printf "%s:%d: #include \"%s\": %s/ may not include %s/\n", $1, $2, $3, from, to
        bad++
    }
    END {
        if (matrix) {
            for (pair in count) { split(pair, p, " "); printf "%6d  %s -> %s\n", count[pair], p[1], p[2] }
            exit 0
        }
        for (pair in may) {
            split(pair, p, " ")
            if ((p[2] " " p[1]) in may && p[1] < p[2] && !((p[1] " " p[2]) in both) && !((p[2] " " p[1]) in both)) {
                printf "scripts/layers.txt: %s and %s may include each other: add \"both %s %s\"\n", p[1], p[2], p[1], p[2]
                bad++
            }
        }
        names = ""
        for (k = 1; k <= pairs; k++) {
            split(order[k], p, " ")
            names = names " " p[1] "-" p[2]
            if (!((p[1] " " p[2]) in may) || !((p[2] " " p[1]) in may)) {
                printf "scripts/layers.txt: \"both %s %s\": their lines do not allow each other\n", p[1], p[2]
                bad++
            } else if (!((p[1] " " p[2]) in count) || !((p[2] " " p[1]) in count)) {
                printf "scripts/layers.txt: \"both %s %s\" is stale: %s/ includes %s/ %d time(s), %s/ includes %s/ %d time(s)\n",
                    p[1], p[2], p[1], p[2], count[p[1] " " p[2]], p[2], p[1], count[p[2] " " p[1]]
                bad++
            }
        }
        printf "layer check: %d two-way pair(s) declared:%s\n", pairs + 0, names
        if (bad) {
            printf "layer check: %d include(s) or table line(s) break the layers (scripts/layers.txt)\n", bad
            exit 1
        }
        print "layer check: every include keeps to the layer table"
    }'
}
# The README's layer table shows the table's lines: a row of one folder must name the same
# folders in its "May include" column ("nothing" for none; "upward:" only marks where the
# upward ones begin).
readme() {
    [ -f README.md ] || return 0
    awk -F'|' -v table="$table" '
        BEGIN {
            while ((getline line < table) > 0) {
                sub(/#.*/, "", line)
                if (line ~ /^[ \t]*$/ || line ~ /^(both|except)[ \t]/) continue
                split(line, half, ":")
                folder = half[1]; gsub(/[ \t]/, "", folder)
                m = split(half[2], allowed, /[ \t]+/)
                list = ""
                for (i = 1; i <= m; i++) if (allowed[i] != "") list = list " " allowed[i]
                may[folder] = list
            }
            bad = 0
        }
        NF == 6 && $2 ~ /^ *[0-9]+ *$/ && $3 ~ /^ *`[a-z\/]+` *$/ {
            folder = $3; gsub(/[ `]/, "", folder); sub(/\/$/, "", folder)
            text = $5; gsub(/upward:/, "", text); gsub(/nothing/, "", text)
            n = split(text, word, /[ ,;]+/)
            delete shown; count = 0
            for (i = 1; i <= n; i++) if (word[i] != "") { shown[word[i]] = 1; count++ }
            m = split(may[folder], allowed, " ")
            same = (folder in may) && count == m
            for (i = 1; i <= m && same; i++) if (!(allowed[i] in shown)) same = 0
            if (!same) {
                printf "README.md:%d: the row of %s/ does not show its line of scripts/layers.txt (%s)\n", FNR, folder, may[folder]
                bad++
            }
        }
        END { exit bad ? 1 : 0 }' README.md
}

if [ "$matrix" = 1 ]; then
    check | sort -k2
else
    status=0
    check || status=1
    readme || status=1
    exit $status
fi
