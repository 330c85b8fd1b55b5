#!/usr/bin/env bash
# The tool in a real terminal (tmux): the screen is cleared, prompts are on screen before
# input is typed, one key without Enter ends the wait and is not echoed, and the terminal
# modes are the same afterwards, also after Ctrl-C, Ctrl-\, SIGTERM and the other fatal
# signals, and SIGTSTP with SIGCONT at the key wait; a Ctrl-D ends one answer, not the input;
# a long scan shows its progress, which neither its end nor a Ctrl-C leaves on the screen;
# --follow redraws its live view, with a weapon file or a pattern file.
# (capture-pane drops trailing blanks, so prompts are matched without theirs.)
set -u
binary=$1
examples=$2
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="$work/tmux.sock"
failures=0
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Compares the modes a session saved before and after the tool; shows both when they differ.
same_modes() {  # session, what
    cmp -s "$work/$1/before" "$work/$1/after" && return 0
    fail "terminal modes changed: $2"
    echo "  before: $(cat "$work/$1/before")"
    echo "  after:  $(cat "$work/$1/after" 2>/dev/null)"
}

screen() { tmux -S "$socket" capture-pane -p -t "$1"; }

wait_for_screen() {  # session, text, [seconds, default 10]
    for _ in $(seq 1 $((${3:-10} * 20))); do
        screen "$1" | grep -qF -- "$2" && return 0
        sleep 0.05
    done
    echo "--- screen of $1 ---"; screen "$1"; return 1
}

# The tool started in a session (other tests may run braxmore at the same time).
tool_pid() { cat "$work/$1/toolpid"; }

# Answers the three prompts of a session and waits for the key wait.
to_key_wait() {  # session
    wait_for_screen "$1" "Config file: [.CFG]" || fail "$1: weapon prompt not shown"
    tmux -S "$socket" send-keys -t "$1" "sword" Enter "orcs" Enter "fight.log" Enter
    wait_for_screen "$1" "strike any key" || fail "$1: key wait not reached"
}

wait_for_file() {
    for _ in $(seq 1 200); do [ -s "$1" ] && return 0; sleep 0.05; done
    return 1
}

# Starts the tool in its own folder in a new session, after a marker line that a clear must wipe.
# With a third argument the shell has job control, as a user's has: Ctrl-Z stops the tool,
# and the shell brings it back with fg once the file "resume" appears.
start() {  # session, TERM, [job-control], [arguments, for the command line instead of the dialogue]
    local folder="$work/$1"
    mkdir -p "$folder"
    cp "$examples"/SWORD.CFG "$examples"/ORCS.DAT "$examples"/FIGHT.LOG "$folder"/
    cat > "$folder/run.sh" <<SCRIPT
cd "$folder"
trap : INT QUIT  # survive the tool's Ctrl-C and Ctrl-\\ to record its status; the tool gets the default action
ulimit -c 0      # a signal that dumps core must not leave a file in the folder
${3:+set -m}
stty -g > before
echo MARKER-BEFORE-RUN
TERM=$2 bash -c 'echo \$\$ > toolpid; exec "\$0" ${4:-}' "$binary"  # the tool keeps this pid
status=\$?
while [ \$status = 148 ]; do  # stopped
    stty -g > stopped
    while [ ! -e resume ]; do sleep 0.05; done
    rm -f resume
    fg
    status=\$?
done
stty -g > after  # before the status: the test reads "after" once "status" appears
echo \$status > status
sleep 60
SCRIPT
    tmux -S "$socket" new-session -d -s "$1" -x 100 -y 50 "bash $folder/run.sh"
}

# 1. A complete run on a terminal that clears.
start clear xterm
wait_for_screen clear "Config file: [.CFG]" || fail "weapon prompt not on screen before input"
screen clear | grep -q MARKER-BEFORE-RUN && fail "screen not cleared"
tmux -S "$socket" send-keys -t clear "sword" Enter
wait_for_screen clear "Monster name file: [.DAT]" || fail "monster prompt not shown"
tmux -S "$socket" send-keys -t clear "orcs" Enter
wait_for_screen clear "Capture file:" || fail "capture prompt not shown"
tmux -S "$socket" send-keys -t clear "fight.log" Enter
wait_for_screen clear "strike any key" || fail "key wait not reached"
sleep 0.3
[ -s "$work/clear/status" ] && fail "the key wait ended without a key"
tmux -S "$socket" send-keys -t clear "x"
wait_for_file "$work/clear/status" || fail "one key without Enter did not end the wait"
[ "$(cat "$work/clear/status" 2>/dev/null)" = 0 ] || fail "status of a complete run is not 0"
wait_for_screen clear "Backstab Info:" || fail "report not shown"
screen clear | grep -q "strike any key" && fail "report did not clear the screen first"
same_modes clear "by a complete run"

# 2. On a dumb terminal nothing is cleared, so an echoed key would stay visible.
start dumb dumb
wait_for_screen dumb "Config file: [.CFG]" || fail "prompt not shown on a dumb terminal"
screen dumb | grep -q MARKER-BEFORE-RUN || fail "a dumb terminal was sent a clear"
tmux -S "$socket" send-keys -t dumb "sword" Enter "orcs" Enter "fight.log" Enter
wait_for_screen dumb "strike any key" || fail "key wait not reached on a dumb terminal"
tmux -S "$socket" send-keys -t dumb "q"
wait_for_file "$work/dumb/status" || fail "key did not end the wait on a dumb terminal"
screen dumb | grep -A1 "strike any key" | tail -1 | grep -q "^This Accuracy" || fail "the key was echoed"
same_modes dumb "on a dumb terminal"

# 3. Ctrl-C at the key wait: the tool dies by SIGINT and the modes are restored.
start interrupt xterm
to_key_wait interrupt
tmux -S "$socket" send-keys -t interrupt C-c
wait_for_file "$work/interrupt/status" || fail "Ctrl-C did not end the key wait"
[ "$(cat "$work/interrupt/status" 2>/dev/null)" = 130 ] || fail "Ctrl-C did not end the tool by SIGINT"
same_modes interrupt "after Ctrl-C"

# 4. SIGTERM at the key wait: the same.
start terminate xterm
to_key_wait terminate
kill -TERM "$(tool_pid terminate)"
wait_for_file "$work/terminate/status" || fail "SIGTERM did not end the key wait"
[ "$(cat "$work/terminate/status" 2>/dev/null)" = 143 ] || fail "SIGTERM did not end the tool by its signal"
same_modes terminate "after SIGTERM"

# 5. Ctrl-Z at the key wait hands the shell a sane terminal; after fg the wait still works.
start stop xterm job-control
to_key_wait stop
tmux -S "$socket" send-keys -t stop C-z
wait_for_file "$work/stop/stopped" || fail "Ctrl-Z did not stop the tool"
cmp -s "$work/stop/before" "$work/stop/stopped" || fail "terminal modes not restored while stopped"
touch "$work/stop/resume"
sleep 0.5
[ -s "$work/stop/status" ] && fail "the key wait ended on fg"
tmux -S "$socket" send-keys -t stop "z"
wait_for_file "$work/stop/status" || fail "a key after fg did not end the wait"
[ "$(cat "$work/stop/status" 2>/dev/null)" = 0 ] || fail "status after Ctrl-Z and fg is not 0"
wait_for_screen stop "Backstab Info:" || fail "no report after Ctrl-Z and fg"
same_modes stop "after Ctrl-Z and fg"

# 6. Fatal signals, at the third action text (a temporary file is open) and at the key wait:
# the tool dies by the signal, the modes are restored and no file is left behind. Ctrl-\ is
# typed, the others are sent; the rarer ones only at the key wait, to keep the test short.
fatal_signal_case() {  # signal, place
    local signal=$1 place=$2 name="$2-$1"
    start "$name" xterm
    wait_for_screen "$name" "Config file: [.CFG]" || fail "$name: prompt not shown"
    if [ "$place" = typing ]; then
        rm -f "$work/$name/SWORD.CFG"
        tmux -S "$socket" send-keys -t "$name" "sword" Enter "You swing" Enter "You smash" Enter
        wait_for_screen "$name" "('You critically smash')" || fail "$name: third text prompt not shown"
    else
        to_key_wait "$name"
    fi
    if [ "$signal" = QUIT ]; then
        tmux -S "$socket" send-keys -t "$name" 'C-\'
    else
        kill "-$signal" "$(tool_pid "$name")"
    fi
    wait_for_file "$work/$name/status" || fail "$name: the tool did not end"
    local expected=$((128 + $(kill -l "$signal")))
    [ "$(cat "$work/$name/status" 2>/dev/null)" = "$expected" ] || fail "$name: did not die by SIG$signal"
    same_modes "$name" "$name"
    local left
    left=$(cd "$work/$name" && ls | grep -v -x -E 'ORCS.DAT|FIGHT.LOG|run.sh|before|after|status|toolpid' | grep -v -x SWORD.CFG)
    [ -z "$left" ] || fail "$name: left $left"
    [ "$place" = typing ] && [ -e "$work/$name/SWORD.CFG" ] && fail "$name: a partial SWORD.CFG stayed"
}
for signal in INT TERM HUP QUIT USR1; do
    for place in typing key; do fatal_signal_case "$signal" "$place"; done
done
for signal in USR2 ALRM VTALRM PROF XCPU; do fatal_signal_case "$signal" key; done

# 7. Ctrl-D on a terminal ends the monster list, and the next prompt reads the terminal again.
start eof xterm
wait_for_screen eof "Config file: [.CFG]" || fail "eof: prompt not shown"
tmux -S "$socket" send-keys -t eof "sword" Enter "newmon" Enter
wait_for_screen eof "to abort program!" || fail "eof: monster names not asked for"
tmux -S "$socket" send-keys -t eof "orc" Enter C-d
wait_for_screen eof "Capture file:" || fail "eof: capture prompt not shown after Ctrl-D"
sleep 0.3
screen eof | grep -q "End of input" && fail "a Ctrl-D on a terminal ended the whole input"
tmux -S "$socket" send-keys -t eof "fight.log" Enter
wait_for_screen eof "strike any key" || fail "eof: key wait not reached after Ctrl-D"
tmux -S "$socket" send-keys -t eof "k"
wait_for_file "$work/eof/status" || fail "eof: the key did not end the wait"
[ "$(cat "$work/eof/status" 2>/dev/null)" = 0 ] || fail "status after a Ctrl-D that ended the list is not 0"
[ "$(cat "$work/eof/NEWMON.DAT" 2>/dev/null)" = $'orc\r' ] || fail "the list a Ctrl-D ended was not written"
same_modes eof "after Ctrl-D"

# Waits until the tool of a session has a file open whose path ends in $2, then stops it for two
# seconds, so that its next block is past the progress's first second.
stop_once_open() {  # session, path end
    local pid open=""
    wait_for_file "$work/$1/toolpid" || fail "$1: the tool did not start"
    pid=$(tool_pid "$1")
    for _ in $(seq 1 2000); do
        for descriptor in /proc/"$pid"/fd/*; do
            [[ $(readlink "$descriptor" 2>/dev/null) == *"$2" ]] && open=yes
        done
        [ -n "$open" ] && break
        sleep 0.005
    done
    [ -n "$open" ] || fail "$1: the capture was never opened"
    kill -STOP "$pid"; sleep 2; kill -CONT "$pid"
}

# A scan shows its progress once it has run for a second. So that no test depends on how fast
# the machine scans, the tool is stopped for two seconds as soon as it holds the capture open:
# at its next block it is past that second, whatever the speed.
scan_until_progress() {  # session
    truncate -s 1G "$work/$1/ZEROS.LOG"  # one long line of zero bytes
    wait_for_screen "$1" "Config file: [.CFG]" || fail "$1: prompt not shown"
    tmux -S "$socket" send-keys -t "$1" "sword" Enter "orcs" Enter
    wait_for_screen "$1" "Capture file:" || fail "$1: capture prompt not shown"
    tmux -S "$socket" send-keys -t "$1" "zeros.log" Enter  # typed after the prompt, as a user does
    stop_once_open "$1" /ZEROS.LOG
    wait_for_screen "$1" "Scanning... " || fail "$1: no progress shown during a long scan"
}

# 8. The progress of a long scan is wholly erased before the end message.
start progress xterm
scan_until_progress progress
wait_for_screen progress "strike any key" 120 || fail "key wait not reached after a long scan"
screen progress | grep -q "Scanning" && fail "the progress line was not erased"
screen progress | grep -A1 "^Capture file: zeros.log" | tail -1 | grep -q "^Processing complete... strike any key$" ||
    fail "the end message does not stand alone on the line after the answer"
tmux -S "$socket" send-keys -t progress "k"
wait_for_file "$work/progress/status" || fail "the wait did not end after a long scan"
[ "$(cat "$work/progress/status" 2>/dev/null)" = 0 ] || fail "status after a long scan is not 0"
rm -f "$work/progress/ZEROS.LOG"

# 9. Ctrl-C during the scan erases the progress line, and the echoed ^C with it. The tool is
# stopped while the key is typed, so the scan cannot end first.
start scan-interrupt xterm
scan_until_progress scan-interrupt
kill -STOP "$(tool_pid scan-interrupt)"
tmux -S "$socket" send-keys -t scan-interrupt C-c
sleep 0.2
kill -CONT "$(tool_pid scan-interrupt)"
wait_for_file "$work/scan-interrupt/status" || fail "Ctrl-C did not end a scan"
[ "$(cat "$work/scan-interrupt/status" 2>/dev/null)" = 130 ] || fail "Ctrl-C did not end a scan by SIGINT"
screen scan-interrupt | grep -q "Scanning" && fail "Ctrl-C left the progress line on the screen"
same_modes scan-interrupt "after Ctrl-C during a scan"
rm -f "$work/scan-interrupt/ZEROS.LOG"

# 10. On the command line, an input of unknown size that never ends (a device) shows the bytes
# read and the rate on standard error; Ctrl-C ends it and erases the line.
start endless xterm "" "sword orcs /dev/zero"
stop_once_open endless /dev/zero
wait_for_screen endless " MB/s" || fail "no progress shown while reading an input of unknown size"
screen endless | grep -q "^Scanning... [0-9]* MB, [0-9]* MB/s$" || fail "the progress of an unknown size is not bytes and rate"
tmux -S "$socket" send-keys -t endless C-c
wait_for_file "$work/endless/status" || fail "Ctrl-C did not end the reading of an endless input"
[ "$(cat "$work/endless/status" 2>/dev/null)" = 130 ] || fail "Ctrl-C did not end an endless input by SIGINT"
screen endless | grep -q "Scanning" && fail "Ctrl-C left the progress of an endless input on the screen"

# 11. --follow on a terminal: the report redrawn in place as lines arrive, r starts the counts
# over, q ends with the terminal restored and the last report on the normal screen.
start live xterm "" "--follow sword orcs live.log"
wait_for_screen live "Following 'live.log': waiting for it to appear" || fail "the live view does not wait for the file"
echo "You slash the orc for 9 damage!" >> "$work/live/live.log"
wait_for_screen live "orc           1     1     0     0" || fail "the live view did not show a line as it came"
echo "You swing at the orc!" >> "$work/live/live.log"
wait_for_screen live "orc           2     1     0     1" || fail "the live view was not redrawn for the next line"
screen live | grep -q "MARKER-BEFORE-RUN" && fail "the live view is not on a screen of its own"
tmux -S "$socket" send-keys -t live "r"
wait_for_screen live "Totals        0     0     0     0" || fail "r did not start the counts over"
echo "You critically slash the orc for 30 damage!" >> "$work/live/live.log"
wait_for_screen live "orc           1     0     1     0" || fail "counting did not go on after r"
tmux -S "$socket" send-keys -t live "q"
wait_for_file "$work/live/status" || fail "q did not end the following"
[ "$(cat "$work/live/status" 2>/dev/null)" = 0 ] || fail "q did not end the following with status 0"
screen live | grep -q "MARKER-BEFORE-RUN" || fail "the normal screen was not given back after q"
screen live | grep -q "^orc           1     0     1     0" || fail "the last report is not on the normal screen"
screen live | grep -q "Following" && fail "the live view was left on the normal screen"
same_modes live "after q in the live view"

# 12. Ctrl-C in the live view ends it the same way.
start live-interrupt xterm "" "--follow sword orcs fight.log"
wait_for_screen live-interrupt "Following 'fight.log'" || fail "the live view of an existing file was not shown"
tmux -S "$socket" send-keys -t live-interrupt C-c
wait_for_file "$work/live-interrupt/status" || fail "Ctrl-C did not end the following"
[ "$(cat "$work/live-interrupt/status" 2>/dev/null)" = 0 ] || fail "Ctrl-C did not end the following with status 0"
screen live-interrupt | grep -q "^Totals       13     6     3     4" || fail "no last report after Ctrl-C"
same_modes live-interrupt "after Ctrl-C in the live view"

# 13. Several captures side by side show their progress too; here the last, standard input,
# waits on the terminal (slow on purpose: nothing is typed), so the progress comes after its
# first second and stays until Ctrl-D ends the input, and is then erased.
start several xterm "" "sword orcs fight.log fight.log -"
wait_for_screen several "Scanning... " || fail "no progress shown while several captures were scanned"
tmux -S "$socket" send-keys -t several C-d
wait_for_file "$work/several/status" || fail "Ctrl-D did not end standard input as the last capture"
[ "$(cat "$work/several/status" 2>/dev/null)" = 0 ] || fail "several captures did not end with status 0"
screen several | grep -q "Scanning" && fail "the progress of several captures was not erased"
screen several | grep -q "^Totals       26    12     6     8" || fail "no report of the several captures"

# 14. --follow with a pattern file: a hit a then rule may turn shows once its next line came.
mkdir -p "$work/live-rules"
printf 'hit: You slash into {monster} with a dwarven battleaxe.\nthen crit: You have scored {*}CRITICAL hit!\n' \
    > "$work/live-rules/axe.pat"
start live-rules xterm "" "--follow axe.pat live.log"
wait_for_screen live-rules "Following 'live.log'" || fail "the live view with a pattern file was not shown"
echo "You slash into a lion with a dwarven battleaxe." >> "$work/live-rules/live.log"
echo "You have scored a CRITICAL hit!" >> "$work/live-rules/live.log"
wait_for_screen live-rules "a lion        1     0     1     0" || fail "the live view did not show the turned hit"
tmux -S "$socket" send-keys -t live-rules "q"
wait_for_file "$work/live-rules/status" || fail "q did not end the following with a pattern file"
[ "$(cat "$work/live-rules/status" 2>/dev/null)" = 0 ] || fail "q did not end the following with rules with status 0"
same_modes live-rules "after q in the live view with a pattern file"

[ $failures = 0 ] && echo "terminal test passed"
exit $((failures > 0))
