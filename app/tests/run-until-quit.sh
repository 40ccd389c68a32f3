#!/bin/sh
# Starts the program on the demo tree, waits until its engine has started
# (the entry deletes the old log "jovlog.txt" beside the application bundle),
# checks that it keeps running its main loop, then asks it to quit as the
# system does (SIGTERM becomes the application's quit event) and expects exit
# status 0.
program="$1"
log="$(cd "$(dirname "$program")/../../.." && pwd)/jovlog.txt"
: > "$log"
"$program" -nolevelselect &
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
exit "$status"
