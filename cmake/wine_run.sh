#!/usr/bin/env bash
# Runs a Windows test program under wine: cmake/wine_run.sh WINE PROGRAM [ARGUMENTS...]
# Under wine a program now and then fails to start at all: status 1, not a byte written. A
# test program always writes something, so such a run is a launch that failed, and it is made
# again, twice at most; any other run's output and status are passed on as they are.
set -u
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
    "$wine" "$@" >"$output" 2>&1
    status=$?
    if [ "$status" -ne 1 ] || [ -s "$output" ] || [ "$attempt" -eq 3 ]; then
        cat "$output"
        exit "$status"
    fi
    echo "wine_run.sh: the program did not start (status 1, no output): attempt $((attempt + 1))" >&2
done
