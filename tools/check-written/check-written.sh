#!/usr/bin/env bash
# Fails when a field of a record is given its value only by the tests.
#   check-written.sh <header> <record> <folder>...
# <record> is the name of a member declared as "} <record>;" in <header>
# (a struct defined in place, one field a line). Each of its fields must be
# assigned ("<record>.<field> =", a compound assignment or ++/--) somewhere
# in a source under the folders (paths from the top of the tree) outside a
# tests/ folder; a field only tests assign holds what a test put there and
# nothing the program decided. Prints each field with where the program
# writes it, or that only the tests do.
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 <header> <record> <folder>..." >&2
    exit 2
fi
header=$1
record=$2
shift 2
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
if [ ! -f "$header" ]; then
    echo "$0: no header $header" >&2
    exit 2
fi

# The fields: the names declared between the record's "struct ... {" and "} <record>;".
fields=$(awk -v record="$record" '
    /^[[:space:]]*struct[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*\{[[:space:]]*$/ { body = ""; inside = 1; next }
    inside && $0 ~ "^[[:space:]]*}[[:space:]]*" record "[[:space:]]*;" { print body; inside = 0; next }
    inside {
        line = $0
        sub(/\/\/.*/, "", line)
        if (match(line, /[A-Za-z_][A-Za-z_0-9]*[[:space:]]*(=[^=]|;|\{)/)) {
            name = substr(line, RSTART, RLENGTH)
            sub(/[[:space:]]*(=.*|;|\{)$/, "", name)
            body = body " " name
        }
    }' "$header")
if [ -z "${fields// /}" ]; then
    echo "$0: $header declares no record $record" >&2
    exit 2
fi

status=0
for field in $fields; do
    pattern="\\b${record}\\.${field}[[:space:]]*([-+*/|&^]?=([^=]|$)|\\+\\+|--)"
    writes=$(grep -rlE --include='*.cpp' --include='*.h' "$pattern" "$@" 2>/dev/null | grep -v '/tests/' || true)
    if [ -n "$writes" ]; then
        echo "$record.$field: written by $(echo "$writes" | tr '\n' ' ')"
    else
        echo "$record.$field: written only by tests (or nowhere)" >&2
        status=1
    fi
done
exit $status
