#!/usr/bin/env bash
# The Windows bridge on the Windows MIDI Services, under Wine with the WinMM stand-in: ports are
# shared between programs, so `watch` beside `run` hears every turn the bridge hears; a quick
# replug whose old handle answers MMSYSERR_ERROR is heard again within 1.5 s (one unplug line, one
# listening line); and system-exclusive messages streamed at MIDI's wire rate among turns lose no
# byte and cause no WinMM call from the input procedure, while every turn arrives in order.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

unplugged="… Loupedeck+ đã rút ra; chờ cắm lại"
listening="→ đang nghe Loupedeck+"
adjusts() { grep -c '"develop.adjust"' "$work/sim.out" || true; }

start_simulator
start_standin
standin 'stack services' 'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'
start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "$listening"
wait_for "$work/sim.out" '"ui.inspect"'
old=$(handle_of lp)

# `watch` opens the port that the bridge holds, and both hear the same turn.
start_win watch tavrick.exe watch
wait_for "$work/watch.out" "Đang xem thiết bị."
[ "$(handles_of lp | wc -l)" = 2 ] || fail "two handles on the shared port: $(handles_of lp)"
before=$(adjusts)
standin 'play lp b0 21 01'
wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 30
wait_for "$work/watch.out" "NÚM  CC 33 Exposure  delta +1"
[ ! -s "$work/watch.err" ] || fail "watch beside run: $(text "$work/watch.err")"
stop_win "$win_pid"

# A quick replug on a build whose removed handles answer MMSYSERR_ERROR: the bridge's check of the
# handle finds it dead, and the surface, listed as before, is opened again at once.
standin 'removal MMSYSERR_ERROR'
lines=$(text "$work/run.out" | wc -l)
start=$(now_ms)
standin 'replug lp'
wait_for "$work/run.out" "$listening" 2 30
took=$(($(now_ms) - start))
[ "$took" -le 1500 ] || fail "the surface was heard again after $took ms, not within 1500 ms"
[ "$(text "$work/run.out" | tail -n "+$((lines + 1))" | grep -vE "Orvalen Sorvic")" = "$unplugged
$listening" ] || fail "lines of the replug: $(text "$work/run.out" | tail -n "+$((lines + 1))")"
wait_for_line "$work/standin.out" "$old midiInClose of a silent handle (4 queued)" 1
before=$(adjusts)
standin 'play lp b0 21 01'
wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 30

# System-exclusive messages of 1,500 and 3,000 bytes, streamed at MIDI's wire rate among turns:
# the bridge's thread queues each buffer again before the four are full, and the turns arrive.
sysex() {
  local bytes="f0" i
  for ((i = 0; i < $1; i++)); do bytes+=$(printf ' %02x' $((i % 128))); done
  echo "$bytes f7"
}
before=$(sim_lines)
adjusts=$(grep -c '"develop.adjust"' "$work/sim.out" || true)
lp=$(handle_of lp)
standin "stream lp 3125 b0 21 01 $(sysex 1500) b0 21 02 f8 $(sysex 3000) b0 21 04"
wait_for "$work/standin.out" "lp streamed 4514 bytes" 1 30
# The three turns are about a second apart: on a busy machine the edit interaction may end
# between two of them, so what is waited for is the third adjustment, not the interaction's end.
wait_for "$work/sim.out" '"develop.adjust"' $((adjusts + 3)) 30
deltas=$(sim_requests "$before" | sed -n 's/.*"delta":\([-0-9.]*\)}.*/\1/p' | tr '\n' ' ')
[ "$deltas" = "0.05 0.1 0.2 " ] || fail "turns among system-exclusive messages: $deltas"
returned=$(grep -cE "^$lp MIM_LONGDATA buffer [0-3] with [1-9]" "$work/standin.out" || true)
[ "$returned" = 5 ] || fail "$returned buffers came back with data, not 5 (1,502 and 3,002 bytes)"
! grep -E "^$lp lost [0-9]+ system-exclusive bytes" "$work/standin.out" || fail "bytes were lost"

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(text "$work/run.err")"
kill -0 "$run_pid" 2>/dev/null || fail "tavrick run ended"
expect_sound_record
echo "PASS (heard again after $took ms)"
