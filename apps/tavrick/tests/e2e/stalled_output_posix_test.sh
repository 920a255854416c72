#!/usr/bin/env bash
# The bridge keeps working while its standard output is a pipe that nobody reads: `tavrick run`
# with a private JACK server, the simulator of the editing application and the virtual surface.
# The reader of the pipe is stopped for 10 s while thousands of lines are logged; turns of the
# Exposure knob meanwhile reach the simulator within the usual time; once it reads again, the
# lines arrive whole and in order, with the count of those that did not fit.
# Environment: TAVRICK, SORVIC_SIM, VIRTUAL_SURFACE (paths of the programs).
set -euo pipefail
: "${TAVRICK:?}" "${SORVIC_SIM:?}" "${VIRTUAL_SURFACE:?}"

work=$(mktemp -d)
pids=()
source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/stalled_output.sh"
trap end_jack_test EXIT

JACK_DEFAULT_SERVER=$(jack_server_name)
export JACK_DEFAULT_SERVER
export LOCALAPPDATA="$work/data" HOME="$work/home" XDG_DATA_HOME="$work/xdg"
surface_name="Loupedeck+ virtual"
adjusts() { grep -c '"develop.adjust"' "$work/sim.out" || true; }

start_jack
start_simulator
pids+=("$sim_pid")
start_surface 1
wait_for_port "$surface_name:$surface_name"

start_reader run
pids+=("$reader_pid")
"$TAVRICK" run --port "$port" --no-env --source Loupedeck >"$work/run.pipe" 2>"$work/run.err" 3>&- &
pids+=($!)
wait_for "$work/run.out" "→ đang nghe $surface_name"
wait_for "$work/sim.out" '"ui.inspect"'
echo "wait-connected" >&3

# The reader stops: the pipe fills up (64 KiB, some 2,800 lines), then the bridge's queue
# (4,096 lines), and the rest of the 9,000 lines cannot be kept.
kill -STOP "$reader_pid"
stopped=$(date +%s%N)
flood "" 9000 >&3
# The Exposure knob after the flood: the bridge has handled every turn of it when this arrives.
before=$(adjusts)
echo "b0 21 01" >&3
wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 120
# With the output still stalled, turns keep arriving as quickly as ever.
before=$(adjusts)
for ((i = 0; i < 20; i++)); do
  echo "b0 21 01" >&3
done
wait_for "$work/sim.out" '"develop.adjust"' $((before + 20)) 5
kill -0 "$reader_pid" && grep -q '^State:.*stopped' "/proc/$reader_pid/status" ||
  fail "the reader was not stopped throughout"

# 10 s after the reader stopped, it reads again; a last line shows when all before it is out.
remaining=$((10000 - ($(date +%s%N) - stopped) / 1000000))
[ "$remaining" -le 0 ] || sleep "$(printf '%d.%03d' $((remaining / 1000)) $((remaining % 1000)))"
kill -CONT "$reader_pid"
turn() { echo "b0 $1 01" >&3; }
await_output_end "$work/run.out" turn
expect_flood_in_order "$work/run.out" 9000

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error"
echo "PASS (dropped: $(grep -o 'đã bỏ [0-9]* dòng' "$work/run.out" | tr '\n' ' '))"
