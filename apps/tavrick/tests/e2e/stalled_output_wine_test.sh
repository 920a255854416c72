#!/usr/bin/env bash
# The Windows bridge keeps working while its standard output is a pipe that nobody reads:
# `tavrick.exe run` under Wine with the WinMM stand-in and the simulated editing application. The
# reader of the pipe is stopped for 10 s while thousands of lines are logged; turns of the
# Exposure knob meanwhile reach the simulator within the usual time; once it reads again, the
# lines arrive whole and in order, with the count of those that did not fit. The pipe is read up
# to a last line, never to its end: Wine's helper processes may hold it open.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"
source "$(dirname "$0")/stalled_output.sh"
# A stopped reader would never take the request to end.
trap 'kill -CONT "${reader_pid:-}" 2>/dev/null || true; standin_cleanup' EXIT

adjusts() { grep -c '"develop.adjust"' "$work/sim.out" || true; }

start_simulator
start_standin
standin 'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'
start_reader run
win_pids+=("$reader_pid")
# start_bridge writes to the fifo run.pipe that the reader copies into run.out.
start_bridge run --no-env --port "$port"
wait_for "$work/run.out" "→ đang nghe Loupedeck+"
wait_for "$work/sim.out" '"ui.inspect"'

# The reader stops: the pipe fills up (64 KiB, some 2,800 lines), then the bridge's queue
# (4,096 lines), and the rest of the 9,000 lines cannot be kept.
kill -STOP "$reader_pid"
stopped=$(date +%s%N)
mapfile -t flood_commands < <(flood "play lp " 9000)
standin "${flood_commands[@]}"
# The Exposure knob after the flood: the bridge has handled every turn of it when this arrives.
before=$(adjusts)
standin 'play lp b0 21 01'
wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 120
# With the output still stalled, turns keep arriving as quickly as ever.
before=$(adjusts)
mapfile -t turns < <(for ((i = 0; i < 20; i++)); do echo 'play lp b0 21 01'; done)
standin "${turns[@]}"
wait_for "$work/sim.out" '"develop.adjust"' $((before + 20)) 5
grep -q '^State:.*stopped' "/proc/$reader_pid/status" ||
  fail "the reader was not stopped throughout"

# 10 s after the reader stopped, it reads again; a last line shows when all before it is out.
remaining=$((10000 - ($(date +%s%N) - stopped) / 1000000))
[ "$remaining" -le 0 ] || sleep "$(printf '%d.%03d' $((remaining / 1000)) $((remaining % 1000)))"
kill -CONT "$reader_pid"
turn() { standin "play lp b0 $1 01"; }
await_output_end "$work/run.out" turn
expect_flood_in_order "$work/run.out" 9000

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(tr -d '\r' <"$work/run.err")"
echo "PASS (dropped: $(grep -o 'đã bỏ [0-9]* dòng' "$work/run.out" | tr '\n' ' '))"
