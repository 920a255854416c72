#!/usr/bin/env bash
# A Windows MIDI service that does not answer, under Wine with the WinMM stand-in (a hung call
# holds up the process's other WinMM calls, as the service's process-wide lock does). Windows 11
# starts its MIDI service at the first WinMM call after the machine started, which was seen to
# take about 10 s: a first listing that takes 8 s is waited for, with a line that says so, by
# `ports` and by `tavrick run`. `ports` and `watch` end by themselves with "✗ …" and exit code 1
# while the listing hangs for good. Under `tavrick run`, a later listing that hangs for 8 s costs
# the pass its bound only: the bridge says once that the service does not answer and that the
# surface is gone, says nothing more while the hang lasts, and hears the surface again soon after
# the hang ends.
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

waiting="… dịch vụ MIDI của Windows chưa trả lời sau 4 giây; có thể nó đang khởi động (lần đầu \
sau khi bật máy), chờ thêm đến 16 giây"

# timed NAME COMMAND...: runs tavrick.exe COMMAND with its output in $work/NAME.out and .err; sets
# $status and $took (ms). (`timeout` guards against a hang; it is not the measure.)
timed() {
  local name=$1 start
  shift
  start=$(now_ms)
  status=0
  timeout 90 "$WINE_RUN" "$win_dir/tavrick.exe" "$@" </dev/null >"$work/$name.out" \
    2>"$work/$name.err" 4>&- || status=$?
  took=$(($(now_ms) - start))
}

# A service that starts slowly: the first listing takes 8 s.
standin 'hang midiInGetNumDevs 8000'
timed slow_ports ports
[ "$status" = 0 ] || fail "ports with a slow start: exit code $status after $took ms"
[ "$(text "$work/slow_ports.out")" = "$waiting
Loupedeck+" ] || fail "ports with a slow start: $(text "$work/slow_ports.out")"
[ ! -s "$work/slow_ports.err" ] || fail "ports with a slow start: $(text "$work/slow_ports.err")"
echo "ports with a service that starts in 8 s ended after $took ms"

# `ports` and `watch` while every listing hangs for good: they wait the first listing's 20 s,
# then give up by themselves.
standin 'hang midiInGetNumDevs held all'
for command in ports watch; do
  timed "$command" "$command"
  [ "$status" = 1 ] || fail "$command with a hung service: exit code $status after $took ms"
  [ "$(text "$work/$command.err")" = "✗ $no_answer" ] ||
    fail "$command with a hung service: $(text "$work/$command.err")"
  [ "$(text "$work/$command.out")" = "$waiting" ] ||
    fail "$command with a hung service: $(text "$work/$command.out")"
  [ "$took" -ge 20000 ] || fail "$command with a hung service gave up after $took ms"
  echo "$command with a hung service ended after $took ms"
done
standin 'release' 'hang midiInGetNumDevs off'

# The bridge starts while the service starts: it waits, and hears the surface once the service
# answers, without saying that the service does not answer.
standin 'hang midiInGetNumDevs 8000'
start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "$listening" 1 30
[ "$(bridge_lines | tail -n 2)" = "$waiting
$listening" ] || fail "the bridge's lines at a slow start: $(bridge_lines)"
wait_for "$work/sim.out" '"ui.inspect"'

# The next pass's listing hangs for 8 s.
after_pass
hangs=$(grep -c " midiInGetNumDevs hangs for 8000 ms" "$work/standin.out" || true)
ends=$(grep -c " midiInGetNumDevs goes on after " "$work/standin.out" || true)
standin 'hang midiInGetNumDevs 8000'
wait_for "$work/standin.out" " midiInGetNumDevs hangs for 8000 ms" $((hangs + 1)) 10
hung=$(now_ms)
wait_for "$work/run.out" "… Loupedeck+ đã rút ra; chờ cắm lại" 1 10
told=$(($(now_ms) - hung))
[ "$told" -le 6000 ] || fail "the unplug line came $told ms after the hang began"
wait_for "$work/standin.out" " midiInGetNumDevs goes on after " $((ends + 1)) 20
back=$(now_ms)
wait_for "$work/run.out" "$listening" 2 20
heard=$(($(now_ms) - back))
[ "$heard" -le 3000 ] || fail "heard again $heard ms after the hang ended"
[ "$(bridge_lines | tail -n 5)" = "$waiting
$listening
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
