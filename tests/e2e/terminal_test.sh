#!/usr/bin/env bash
# The tool in a real terminal (tmux): the screen is cleared, prompts are on screen before
# input is typed, one key without Enter ends the wait and is not echoed, and the terminal
# modes are the same afterwards, also after Ctrl-C, SIGTERM, and SIGTSTP with SIGCONT at the key wait.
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
start() {  # session, TERM, [job-control]
    local folder="$work/$1"
    mkdir -p "$folder"
    cp "$examples"/SWORD.CFG "$examples"/ORCS.DAT "$examples"/FIGHT.LOG "$folder"/
    cat > "$folder/run.sh" <<SCRIPT
cd "$folder"
trap : INT  # survive the tool's Ctrl-C to record its status; the tool itself gets the default action
${3:+set -m}
stty -g > before
echo MARKER-BEFORE-RUN
TERM=$2 bash -c 'echo \$\$ > toolpid; exec "\$0"' "$binary"  # the tool keeps this pid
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

# 6. Every fatal signal, at the third action text (a temporary file is open) and at the key
# wait: the tool dies by it, the modes are restored and no file is left behind.
for signal in INT TERM HUP; do
    for place in typing key; do
        name="$place-$signal"
        start "$name" xterm
        wait_for_screen "$name" "Config file: [.CFG]" || fail "$name: prompt not shown"
        if [ $place = typing ]; then
            rm -f "$work/$name/SWORD.CFG"
            tmux -S "$socket" send-keys -t "$name" "sword" Enter "You swing" Enter "You smash" Enter
            wait_for_screen "$name" "('You critically smash')" || fail "$name: third text prompt not shown"
        else
            to_key_wait "$name"
        fi
        kill "-$signal" "$(tool_pid "$name")"
        wait_for_file "$work/$name/status" || fail "$name: the tool did not end"
        expected=$((128 + $(kill -l "$signal")))
        [ "$(cat "$work/$name/status" 2>/dev/null)" = "$expected" ] || fail "$name: did not die by SIG$signal"
        same_modes "$name" "$name"
        left=$(cd "$work/$name" && ls | grep -v -x -E 'ORCS.DAT|FIGHT.LOG|run.sh|before|after|status|toolpid' | grep -v -x SWORD.CFG)
        [ -z "$left" ] || fail "$name: left $left"
        [ $place = typing ] && [ -e "$work/$name/SWORD.CFG" ] && fail "$name: a partial SWORD.CFG stayed"
    done
done

# 7. A scan longer than a second shows its progress, which is wholly erased before the end message.
start progress xterm
truncate -s 400M "$work/progress/ZEROS.LOG"  # one long line of zero bytes: a slow scan
wait_for_screen progress "Config file: [.CFG]" || fail "prompt not shown"
tmux -S "$socket" send-keys -t progress "sword" Enter "orcs" Enter
wait_for_screen progress "Capture file:" || fail "capture prompt not shown"
tmux -S "$socket" send-keys -t progress "zeros.log" Enter  # typed after the prompt, as a user does
wait_for_screen progress "Scanning... " 60 || fail "no progress shown during a long scan"
wait_for_screen progress "strike any key" 120 || fail "key wait not reached after a long scan"
screen progress | grep -q "Scanning" && fail "the progress line was not erased"
screen progress | grep -A1 "^Capture file: zeros.log" | tail -1 | grep -q "^Processing complete... strike any key$" ||
    fail "the end message does not stand alone on the line after the answer"
tmux -S "$socket" send-keys -t progress "k"
wait_for_file "$work/progress/status" || fail "the wait did not end after a long scan"
rm -f "$work/progress/ZEROS.LOG"

[ $failures = 0 ] && echo "terminal test passed"
exit $((failures > 0))
