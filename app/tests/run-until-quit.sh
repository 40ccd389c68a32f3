#!/bin/sh
# Starts the program on the demo tree, waits until its engine has started
# (the entry deletes the old log "jovlog.txt" beside the application bundle),
# checks that it keeps running its main loop, then asks it to quit as the
# system does (SIGTERM becomes the application's quit event) and expects exit
# status 0.
#
# The program runs from a bundle of its own (the build's files linked, and an
# Assets link to the build's data folder), so its log is its own: other runs
# of the program from the build's bundle (the frame tests, run at the same
# time) delete the log beside that bundle at their own start, and a deletion
# by one of them would be taken for this run's start.
program="$1"
work="$2"
bundle="$(cd "$(dirname "$program")/../.." && pwd)"
rm -rf "$work"
mkdir -p "$work" || exit 1
cp -RL --link "$bundle" "$work/" 2>/dev/null || cp -RL "$bundle" "$work/" || exit 1
ln -s "$(cd "$bundle/.." && pwd)/Assets" "$work/Assets" || exit 1
copy="$work/$(basename "$bundle")/Contents/MacOS/$(basename "$program")"
log="$work/jovlog.txt"
: > "$log"
"$copy" -nolevelselect &
pid=$!
tries=0
while [ -e "$log" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "the engine did not start"
        kill -KILL "$pid" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program left its main loop by itself"
    exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
echo "exit status $status after the quit message"
rm -rf "$work"
exit "$status"
