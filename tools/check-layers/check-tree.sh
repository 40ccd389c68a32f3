#!/usr/bin/env bash
# Fails when an include, or a library's link, runs up the tree's layer map.
#   check-tree.sh <map> [<links>]
# <map> is a layer map (layers.txt beside this script: "layer <folder>..."
# lines, lowest first, and "pending <from> <to>" lines); its folders are
# paths from the top of the tree. Every quoted include of every source under
# a mapped folder is checked; an include whose first folder is not one of the
# tree's is a system header and is left alone. <links>, written by the build
# ("<library> <folder> <linked library> <folder>" per line), is checked the
# same way, and must hold no cycle. A "pending" line allows an include or a
# link (a link by the folders of its two libraries) and leaves that link out
# of the cycle search; a pending line nothing needs any more fails the check.
# Prints the map it enforced.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 <map> [<links>]" >&2
    exit 2
fi
map=$1
links=${2:-}
top=$(cd "$(dirname "$0")/../.." && pwd)
case "$map" in /*) ;; *) map=$top/$map ;; esac
if [ ! -f "$map" ]; then
    echo "$0: no layer map $map" >&2
    exit 2
fi
if [ -n "$links" ] && [ ! -f "$links" ]; then
    echo "$0: no link list $links" >&2
    exit 2
fi
cd "$top"

# The top folders the map names: where sources are looked for.
roots=$(awk '$1 == "layer" { for (i = 2; i <= NF; ++i) { split($i, p, "/"); print p[1] } }' "$map" | sort -u)
for root in $roots; do
    if [ ! -d "$root" ]; then
        echo "$0: the map names $root, which is not a folder of the tree" >&2
        exit 2
    fi
done

# "include file:line:path" for every quoted include, then "link ..." lines.
{
    # (grep answers 1 when nothing matches.)
    # shellcheck disable=SC2086
    { grep -rnoE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' --include='*.c' \
          '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' $roots || [ $? -eq 1 ]; } | sed 's/^/include /'
    if [ -n "$links" ]; then
        sed 's/^/link /' "$links"
    fi
} | awk -v mapfile="$map" -v tops="$(ls -d */ | tr -d /)" '
    BEGIN {
        n = 0
        while ((getline line < mapfile) > 0) {
            split(line, f, /[[:space:]]+/)
            if (f[1] == "layer") {
                ++n
                text = ""
                for (i = 2; i in f; ++i) {
                    if (f[i] == "" ) continue
                    rank[f[i]] = n
                    text = text (text == "" ? "" : " ") f[i]
                }
                layer_text[n] = text
            } else if (f[1] == "pending") {
                ++pending
                pending_from[pending] = f[2]
                pending_to[pending] = f[3]
                pending_used[pending] = 0
            }
        }
        layers = n
        split(tops, t, /[[:space:]]+/)
        for (i in t)
            is_top[t[i]] = 1
        status = 0
    }
    # The mapped folder a path lies in: the longest one it starts with.
    function unit_of(path,    best, u) {
        best = ""
        for (u in rank)
            if ((path == u || index(path, u "/") == 1) && length(u) > length(best))
                best = u
        return best
    }
    function is_test(path) { return path ~ /(^|\/)tests\// }
    function allowed_pending(file, included,    i) {
        for (i = 1; i <= pending; ++i)
            if (index(file, pending_from[i]) == 1 && index(included, pending_to[i]) == 1) {
                pending_used[i] = 1
                return 1
            }
        return 0
    }
    $1 == "include" {
        rest = substr($0, 9)
        file = rest; sub(/:.*/, "", file)
        line = rest; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
        included = rest; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
        first = included; sub(/\/.*/, "", first)
        if (!(first in is_top) || index(included, "/") == 0)
            next   # a system header, or one beside the file
        from = unit_of(file)
        to = unit_of(included)
        if (from == "")
            next   # a file outside the map (a top folder holds it only in part)
        if (to == "") {
            printf "%s:%s: includes %s, which no layer of the map holds\n", file, line, included > "/dev/stderr"
            status = 1
            next
        }
        if (rank[to] <= rank[from])
            next
        if (is_test(file))
            next   # tests drive their layer through the program above it, and write their data with its tools
        if (allowed_pending(file, included))
            next
        printf "%s:%s: includes %s (%s), a layer above %s\n", file, line, included, to, from > "/dev/stderr"
        status = 1
        next
    }
    $1 == "link" {
        lib = $2; dir = $3; dep = $4; depdir = $5
        from = unit_of(dir); to = unit_of(depdir)
        if (from == "" || to == "")
            next
        if (allowed_pending(dir "/", depdir "/"))
            next   # nor is it part of a cycle until it is gone
        edge[lib] = edge[lib] " " dep
        if (rank[to] > rank[from] && !is_test(dir)) {
            printf "%s (%s) links %s (%s), a layer above its own\n", lib, from, dep, to > "/dev/stderr"
            status = 1
        }
        next
    }
    # Depth-first search for a cycle of links; prints the first one found.
    function visit(lib, path,    deps, d, k) {
        if (state[lib] == 1) {
            printf "the libraries link in a cycle: %s%s\n", path, lib > "/dev/stderr"
            return 1
        }
        if (state[lib] == 2)
            return 0
        state[lib] = 1
        k = split(edge[lib], deps, " ")
        for (d = 1; d <= k; ++d)
            if (visit(deps[d], path lib " -> "))
                return 1
        state[lib] = 2
        return 0
    }
    END {
        for (lib in edge)
            if (visit(lib, ""))
                { status = 1; break }
        print "the layers, lowest first (a folder uses its own layer and the ones below):"
        for (i = 1; i <= layers; ++i)
            printf "  %2d  %s\n", i, layer_text[i]
        for (i = 1; i <= pending; ++i)
            printf "  pending: %s may still use %s%s\n", pending_from[i], pending_to[i], pending_used[i] ? "" : " (no longer needed: remove it)"
        for (i = 1; i <= pending; ++i)
            if (!pending_used[i])
                status = 1
        exit status
    }
'
