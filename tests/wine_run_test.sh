#!/usr/bin/env bash
# cmake/wine_run.sh, the launcher of the Windows tests, with a stand-in for wine: each row
# names the fault it catches.
set -u
launcher=$1/cmake/wine_run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in takes its behaviour per attempt from its arguments: "silent" exits 1 and writes
# nothing, "complains" exits 1 after wine's complaint about its server, "quiet:N" exits N and
# writes nothing, "says:N" writes a line to each stream and exits N; the attempts it was started
# are counted.
cat > "$work/wine" <<'FAKE'
#!/usr/bin/env bash
count_file=$1; shift
attempt=$(($(cat "$count_file" 2>/dev/null || echo 0) + 1))
echo "$attempt" > "$count_file"
behaviour=${!attempt:-${!#}}
case "$behaviour" in
    silent) exit 1 ;;
    complains) echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
    quiet:*) exit "${behaviour#quiet:}" ;;
    says:*) echo "ran: attempt $attempt"; echo "to stderr" >&2; exit "${behaviour#says:}" ;;
esac
FAKE
chmod +x "$work/wine"

# fault | behaviours per attempt | expected status | expected attempts | expected output
check() {
    local fault=$1 behaviours=$2 status=$3 attempts=$4 output=$5
    rm -f "$work/count"
    local got
    got=$(bash "$launcher" "$work/wine" "$work/count" $behaviours 2>/dev/null)
    local got_status=$?
    local got_attempts
    got_attempts=$(cat "$work/count")
    if [ "$got_status" != "$status" ] || [ "$got_attempts" != "$attempts" ] || [ "$got" != "$output" ]; then
        echo "FAIL: $fault: status $got_status, $got_attempts attempts, output '$got'"
        failures=$((failures + 1))
    fi
}

check "a silent failed start not made again" "silent says:0" 0 2 $'ran: attempt 2\nto stderr'
check "a failing test with output made again" "says:1" 1 1 $'ran: attempt 1\nto stderr'
check "wine's complaint about its server taken for the test's" "complains says:0" 0 2 $'ran: attempt 2\nto stderr'
check "the complaint of a last failed start lost" "complains complains complains" 1 3 \
    "wine client error:0: recvmsg: Connection reset by peer"
check "a silent run of another status made again" "quiet:3 says:0" 3 1 ""
check "more than three attempts made" "silent silent silent says:0" 1 3 ""
check "the output of a passing run lost" "says:0" 0 1 $'ran: attempt 1\nto stderr'

[ "$failures" -eq 0 ] && echo "all rows pass"
exit $((failures > 0))
