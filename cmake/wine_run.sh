#!/usr/bin/env bash
# Runs a Windows test program under wine: cmake/wine_run.sh WINE PROGRAM [ARGUMENTS...]
# Under wine a program now and then fails to start at all: status 1, and not a byte written or
# only wine's own complaint about its server ("wine client error:..."). A test program always
# writes something of its own, so such a run is a launch that failed, and it is made again,
# twice at most; any other run's output and status are passed on as they are.
set -u
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
    "$wine" "$@" >"$output" 2>&1
    status=$?
    failed_start=false
    if [ "$status" -eq 1 ] && { [ ! -s "$output" ] || [[ $(head -c 17 "$output") == "wine client error" ]]; }; then
        failed_start=true
    fi
    if [ "$failed_start" = false ] || [ "$attempt" -eq 3 ]; then
        cat "$output"
        exit "$status"
    fi
    echo "wine_run.sh: wine did not start the program (status 1): attempt $((attempt + 1))" >&2
done
