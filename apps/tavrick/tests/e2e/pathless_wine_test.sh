#!/usr/bin/env bash
# Ports whose driver reports no interface path, under Wine with the WinMM stand-in: two identical
# surfaces without a path (one whose size query says 2 bytes for an empty path, one that says 0)
# are listed and both opened, told apart by their place among the ports of that name; each is
# heard; one unplugged and plugged in again is found again and heard.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

listening="→ đang nghe Loupedeck+"
# turn_heard KEY BYTE DELTA: a turn of the Exposure knob on the device KEY reaches the editing
# application as DELTA.
turn_heard() {
  local before
  before=$(grep -c "\"delta\":$3}" "$work/sim.out" || true)
  standin "play $1 b0 21 $2"
  wait_for "$work/sim.out" "\"delta\":$3}" $((before + 1)) 30
}

start_simulator
start_standin
standin 'path lpa empty' 'path lpb empty 0' 'plug lpa \\?\usb#vid_2952&pid_0003#a Loupedeck+' \
  'plug kb \\?\usb#kb Keyboard' 'plug lpb \\?\usb#vid_2952&pid_0003#b Loupedeck+'
run_win ports tavrick.exe ports
[ "$status" = 0 ] && [ "$(text "$work/ports.out")" = "Loupedeck+
Keyboard
Loupedeck+" ] || fail "ports: exit code $status: $(text "$work/ports.out")"

start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "$listening" 2
[ "$(handles_of lpa | wc -l)" = 1 ] && [ "$(handles_of lpb | wc -l)" = 1 ] ||
  fail "not one handle on each surface: $(handles_of lpa) / $(handles_of lpb)"
wait_for "$work/sim.out" '"ui.inspect"'
turn_heard lpa 01 0.05
turn_heard lpb 7f -0.05

# The second surface unplugged and plugged in again (the classic stack tells its handle): both are
# opened again, each on its own device.
standin 'replug lpb'
wait_for "$work/run.out" "… Loupedeck+ đã rút ra; chờ cắm lại"
wait_for "$work/run.out" "$listening" 4
[ "$(handles_of lpa | wc -l)" = 2 ] && [ "$(handles_of lpb | wc -l)" = 2 ] ||
  fail "not reopened on each surface: $(handles_of lpa) / $(handles_of lpb)"
turn_heard lpb 02 0.1
turn_heard lpa 7e -0.1

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(text "$work/run.err")"
kill -0 "$run_pid" 2>/dev/null || fail "tavrick run ended"
expect_sound_record
echo "PASS"
