#!/usr/bin/env bash
# Fails when a file of a layered folder includes a header of a layer above
# its own.
#   check-layers.sh <folder> <layer>...
# The layers are subfolders of <folder>, named lowest first; files at the
# folder's root (the front object) sit above every layer. Includes are
# matched by their path from the top of the tree, as the sources write them.
# Test folders are not checked: a layer's tests may drive it through the
# layers above, as the program does.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <folder> <layer>..." >&2
    exit 2
fi
folder=${1%/}
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -d "$top/$folder" ]; then
    echo "$0: no folder $folder under $top" >&2
    exit 2
fi

for layer in "$@"; do
    if [ ! -d "$top/$folder/$layer" ]; then
        echo "$0: no layer folder $folder/$layer" >&2
        exit 2
    fi
done

# Every include of a header of the folder, as "file:line:include", then the
# files whose include names a layer above their own.
cd "$top"
# (grep answers 1 when nothing matches: a folder without such includes passes.)
{ grep -rnoE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' --exclude-dir=tests \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/[^\"]*\"" "$folder" || [ $? -eq 1 ]; } |
awk -v folder="$folder" -v layers="$*" '
    BEGIN {
        n = split(layers, names, " ")
        for (i = 1; i <= n; ++i)
            rank[names[i]] = i
        front = n + 1
        status = 0
    }
    # The rank of a path below the folder: its layer, or the front object at the root.
    function rank_of(path,    rest, first) {
        rest = substr(path, length(folder) + 2)
        if (index(rest, "/") == 0)
            return front
        first = substr(rest, 1, index(rest, "/") - 1)
        return (first in rank) ? rank[first] : front
    }
    {
        file = $0; sub(/:.*/, "", file)
        line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
        included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
        if (rank_of(included) > rank_of(file)) {
            printf "%s:%s: includes %s, a layer above its own\n", file, line, included > "/dev/stderr"
            status = 1
        }
    }
    END { exit status }
' || exit 1
echo "$folder: every include stays in its layer or runs down ($*, then the front object)"
