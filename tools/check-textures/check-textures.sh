#!/usr/bin/env bash
# Fails when the front end or the HUD asks for a texture no pack list holds
# (the game would draw the failure texture's magenta in its place).
#   check-textures.sh <pack list>... -- <source>...
# The names asked for are the string literals of the sources' texture look-ups:
# FindTexture("name") (the title screen), HudTexture("name") (the HUD), a
# presentation element's dynamicTexture (the menus, the HUD's display) and
# the loading icon's kLoadingIconTextures. A name is held when a list's entry
# is that path or has it as its file name (both are the catalog's keys;
# letter case does not count). Prints each name with its entry, or that no
# list holds it.
set -euo pipefail

lists=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    lists+=("$1")
    shift
done
if [ $# -lt 2 ] || [ ${#lists[@]} -eq 0 ]; then
    echo "usage: $0 <pack list>... -- <source>..." >&2
    exit 2
fi
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"

# The lists' entries, one path a line (the words after it dropped).
entries=$(grep -hvE '^[[:space:]]*(#|$)' "${lists[@]}" | awk '{print $1}')

names=$( (grep -hoE '(FindTexture|HudTexture)\("[^"]+"\)' "$@" || true) | sed -E 's/.*\("([^"]+)"\)/\1/'
          (grep -hoE 'Id\("dynamicTexture"\), "[^"]+"' "$@" || true) | sed -E 's/.*, "([^"]+)"/\1/'
          (grep -hE 'kLoadingIconTextures\[\] *= *\{' "$@" || true) | grep -oE '"[^"]+"' | tr -d '"')
names=$(echo "$names" | sed '/^$/d' | sort -u)
if [ -z "$names" ]; then
    echo "$0: the sources name no texture" >&2
    exit 2
fi

status=0
while IFS= read -r name; do
    wanted=$(echo "$name" | tr '\\' '/' | tr '[:upper:]' '[:lower:]')
    # awk reads every entry: leaving at the first match would cut the pipe
    # while echo still writes a long list, and pipefail would end the check.
    held=$(echo "$entries" | awk -v wanted="$wanted" '!found {
        path = tolower($0); gsub(/\\/, "/", path)
        base = path; sub(/.*\//, "", base)
        if (path == wanted || base == wanted) { print $0; found = 1 }
    }')
    if [ -n "$held" ]; then
        echo "$name: $held"
    else
        echo "$name: in no pack list" >&2
        status=1
    fi
done <<< "$names"
exit $status
