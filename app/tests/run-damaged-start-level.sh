#!/bin/sh
# Starts the program on a copy of the demo tree whose start level's pack is
# damaged: the first world load fails, the main loop runs anyway, and a quit
# message (SIGTERM, as the system sends it) ends the run with status 80.
#
# The program finds its data folder "Assets" beside its bundle, so the test
# lays out a bundle of its own: the bundle's files linked (or copied) from
# the build, and an Assets folder that shares the demo's folders but holds a
# pack of the start level cut short.
program="$1"
demo="$2"
work="$3"
bundle="$(cd "$(dirname "$program")/../.." && pwd)"
rm -rf "$work"
mkdir -p "$work" || exit 1
cp -RL --link "$bundle" "$work/" 2>/dev/null || cp -RL "$bundle" "$work/" || exit 1
mkdir -p "$work/Assets/LevelPacks"
for entry in "$demo"/*; do
    [ "$(basename "$entry")" = LevelPacks ] || ln -s "$entry" "$work/Assets/"
done
for pack in "$demo"/LevelPacks/*; do
    ln -s "$pack" "$work/Assets/LevelPacks/"
done
start="$work/Assets/LevelPacks/trainingroom_kestrines_pc.lp"
rm -f "$start"
head -c 64 "$demo/LevelPacks/trainingroom_kestrines_pc.lp" > "$start"

copy="$work/$(basename "$bundle")/Contents/MacOS/$(basename "$program")"
errors="$work/stderr.txt"
"$copy" -nolevelselect 2> "$errors" &
pid=$!
tries=0
until grep -q 'its pack cannot be opened' "$errors"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "the program did not report the failed load"
        cat "$errors"
        kill -KILL "$pid" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program left its main loop by itself"
    cat "$errors"
    exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
grep 'cannot be opened' "$errors"
echo "exit status $status after the quit message"
# Any other status shows what the program said on its way out (a sanitizer's
# report ends a run with a status of its own).
[ "$status" -eq 80 ] || cat "$errors"
rm -rf "$work"
[ "$status" -eq 80 ]
