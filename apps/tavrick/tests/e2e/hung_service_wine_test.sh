#!/usr/bin/env bash
# A Windows MIDI service that does not answer, under Wine with the WinMM stand-in (a hung call
# holds up the process's other WinMM calls, as the service's process-wide lock does): `ports` and
# `watch` end by themselves with "✗ …" and exit code 1 while the listing hangs for good; under
# `tavrick run`, a listing that hangs for 8 s costs the pass its bound only: the bridge says once
# that the service does not answer and that the surface is gone, says nothing more while the hang
# lasts, and hears the surface again soon after the hang ends.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

no_answer="dịch vụ MIDI của Windows không trả lời"
listening="→ đang nghe Loupedeck+"
# The link's own lines about its connection may come anywhere among the bridge's.
bridge_lines() { text "$work/run.out" | grep -vE "^(→ đã nối|… chưa nối được) Orvalen Sorvic" || true; }

start_simulator
start_standin
standin 'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'

# `ports` and `watch` while every listing hangs for good. (`timeout` guards against a hang; it is
# not the measure: each must end by itself within 5 s on an idle machine, 10 s here.)
standin 'hang midiInGetNumDevs held all'
for command in ports watch; do
  start=$(now_ms)
  status=0
  timeout 60 "$WINE_RUN" "$win_dir/tavrick.exe" "$command" </dev/null >"$work/$command.out" \
    2>"$work/$command.err" 4>&- || status=$?
  took=$(($(now_ms) - start))
  [ "$status" = 1 ] || fail "$command with a hung service: exit code $status after $took ms"
  [ "$(text "$work/$command.err")" = "✗ $no_answer" ] ||
    fail "$command with a hung service: $(text "$work/$command.err")"
  [ "$took" -le 10000 ] || fail "$command with a hung service ended after $took ms"
  echo "$command with a hung service ended after $took ms"
done
standin 'release' 'hang midiInGetNumDevs off'

start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "$listening"
wait_for "$work/sim.out" '"ui.inspect"'

# The next pass's listing hangs for 8 s.
after_pass
standin 'hang midiInGetNumDevs 8000'
wait_for "$work/standin.out" " midiInGetNumDevs hangs for 8000 ms" 1 10
hung=$(now_ms)
wait_for "$work/run.out" "… Loupedeck+ đã rút ra; chờ cắm lại" 1 10
told=$(($(now_ms) - hung))
[ "$told" -le 6000 ] || fail "the unplug line came $told ms after the hang began"
wait_for "$work/standin.out" " midiInGetNumDevs goes on after " 1 20
back=$(now_ms)
wait_for "$work/run.out" "$listening" 2 20
heard=$(($(now_ms) - back))
[ "$heard" -le 3000 ] || fail "heard again $heard ms after the hang ended"
[ "$(bridge_lines | tail -n 4)" = "$listening
! $no_answer
… Loupedeck+ đã rút ra; chờ cắm lại
$listening" ] || fail "the bridge's lines: $(bridge_lines)"
before=$(grep -c '"develop.adjust"' "$work/sim.out" || true)
standin 'play lp b0 21 01'
wait_for "$work/sim.out" '"develop.adjust"' $((before + 1)) 30

[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(text "$work/run.err")"
kill -0 "$run_pid" 2>/dev/null || fail "tavrick run ended"
expect_sound_record
echo "PASS (unplug line $told ms after the hang began, heard again $heard ms after it ended)"
