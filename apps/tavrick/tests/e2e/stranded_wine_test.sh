#!/usr/bin/env bash
# Replugs whose closes can never complete, under Wine with the WinMM stand-in: on builds of the
# Windows MIDI Services that refuse midiInReset and midiInStop once the device is gone, a removed
# handle's buffers stay queued and midiInClose keeps failing. The surface is unplugged and plugged
# in again ROUNDS times (default 50; a soak: ROUNDS=1000): each time one unplug line
# and one listening line, the refused close left to the handle (the bridge keeps its state), and a
# turn heard. The bridge's threads do not grow, and its memory grows by a small amount per unplug
# (both printed, measured after the first tenth of the rounds).
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL;
# ROUNDS.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"
rounds=${ROUNDS:-50}

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

listening="→ đang nghe Loupedeck+"
unplugged="… Loupedeck+ đã rút ra; chờ cắm lại"
# What the system tells of the bridge's process: its threads, and its resident memory in KiB.
threads() { sed -n 's/^Threads:\s*//p' "/proc/$run_pid/status"; }
resident() { sed -n 's/^VmRSS:\s*\([0-9]*\) kB/\1/p' "/proc/$run_pid/status"; }

start_simulator
start_standin
standin 'stack services' 'removal MMSYSERR_NODRIVER stranded' \
  'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'
start_bridge run --no-env --port "$port"
run_pid=$win_pid
[ "$(sed -n 's/^Name:\s*//p' "/proc/$run_pid/status")" = tavrick.exe ] ||
  fail "process $run_pid is not tavrick.exe"
wait_for "$work/run.out" "$listening"
wait_for "$work/sim.out" '"ui.inspect"'

warm=$((rounds / 10 > 0 ? rounds / 10 : 1))
for ((round = 1; round <= rounds; round++)); do
  old=$(handle_of lp)
  standin 'replug lp'
  wait_for "$work/run.out" "$listening" $((round + 1)) 30
  wait_for_line "$work/standin.out" "$old midiInClose → MIDIERR_STILLPLAYING (4 queued)" 1
  before=$(grep -c '"develop.adjust"' "$work/sim.out" || true)
  standin 'play lp b0 21 01'
  wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 30
  if [ "$round" = "$warm" ]; then
    threads_warm=$(threads)
    resident_warm=$(resident)
  fi
done
threads_end=$(threads)
resident_end=$(resident)
[ "$(text "$work/run.out" | grep -cxF "$unplugged")" = "$rounds" ] || fail "unplug lines"
[ "$(text "$work/run.out" | grep -cxF "$listening")" = $((rounds + 1)) ] || fail "listening lines"
grown=$((resident_end - resident_warm))
per_unplug=$((grown * 1024 / (rounds - warm > 0 ? rounds - warm : 1)))
echo "after $warm and $rounds unplugs: threads $threads_warm → $threads_end, resident" \
  "$resident_warm → $resident_end KiB ($per_unplug bytes per unplug)"
[ "$threads_end" -le "$threads_warm" ] || fail "threads grew: $threads_warm → $threads_end"
# The state of a refused close (four 1 KiB buffers with their headers, the input's record) and the
# stand-in's entry for the handle: a few KiB, with room for the allocator's granularity.
[ "$per_unplug" -le 65536 ] || fail "memory grew by $per_unplug bytes per unplug"

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(text "$work/run.err")"
expect_sound_record
echo "PASS"
