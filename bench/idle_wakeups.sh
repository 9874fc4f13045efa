#!/usr/bin/env bash
# How often Hexcraft and the Control Center wake while they sit idle at their menu, beside less in
# the same run: each runs in a tmux pane of 80 x 25, is left to settle, and then its voluntary
# context switches (/proc/PID/status, each one a wake from a sleep) and its processor time
# (/proc/PID/stat) are read before and after IDLE_SECONDS. Goal: at most 2 wakes a second.
#
# usage: bench/idle_wakeups.sh [BIN_DIR]
#   BIN_DIR   folder holding hexcraft and kestrel (default: build/release/bin; build them with
#             `cmake --preset release && cmake --build --preset release --target hexcraft kestrel`)
#   IDLE_SECONDS (environment) how long each sits idle (default 30)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$top/build/release/bin}" && pwd)
seconds=${IDLE_SECONDS:-30}
for program in hexcraft kestrel; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin" >&2; exit 2; }
done
for tool in tmux less; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/idle-wakeups.XXXXXX")
socket="idle-wakeups-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
seq 1 5000 >"$work/lines.txt"

# start NAME COMMAND...: runs COMMAND in a pane of its own and prints the program's process id.
start() {
  local name=$1
  shift
  tmux -L "$socket" new-session -d -s "$name" -x 80 -y 25 -- "$@"
  tmux -L "$socket" list-panes -t "$name" -F '#{pane_pid}'
}

switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
# The processor time of the process in clock ticks (user + system).
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }

names=(hexcraft kestrel less)
pids=()
# exec, so that the pane's process is the program itself.
pids+=("$(start hexcraft env TERM=xterm-256color sh -c "cd '$work' && exec '$bin/hexcraft'")")
pids+=("$(start kestrel env TERM=xterm-256color sh -c "cd '$work' && exec '$bin/kestrel'")")
pids+=("$(start less env TERM=xterm-256color sh -c "exec less '$work/lines.txt'")")
sleep 3  # start-up and the first screen are not idle time

before_switches=()
before_ticks=()
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || { echo "a program ended before its idle time" >&2; exit 1; }
  before_switches+=("$(switches "$pid")")
  before_ticks+=("$(ticks "$pid")")
done
sleep "$seconds"
hz=$(getconf CLK_TCK)
printf '%-10s %14s %12s %14s\n' "idle ${seconds} s" "wakes" "wakes/s" "cpu %"
for i in "${!pids[@]}"; do
  pid=${pids[$i]}
  wakes=$(($(switches "$pid") - before_switches[i]))
  cpu=$(($(ticks "$pid") - before_ticks[i]))
  awk -v n="${names[$i]}" -v w="$wakes" -v s="$seconds" -v c="$cpu" -v hz="$hz" \
    'BEGIN { printf "%-10s %14d %12.2f %14.3f\n", n, w, w / s, 100 * c / hz / s }'
done
echo "wakes = voluntary context switches of the program over its idle time (goal: at most 2 a second)"
