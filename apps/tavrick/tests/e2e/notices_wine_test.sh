#!/usr/bin/env bash
# The bridge's device and power notices end to end, under Wine with the stand-in's cfgmgr32.dll
# and powrprof.dll (Wine has neither function): a replug whose old handle stays silent, answering
# every call as before, is heard again within 1.5 s through the removal notice; a resume with
# silent handles, its two notices close together or seconds apart, reopens the surface once,
# saying that the machine woke; a removal notice of another device leaves the surface alone; and a
# surface whose driver reports no interface path, replugged silently, is heard again too.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL,
# WINMM_STANDIN_CFGMGR32, WINMM_STANDIN_POWRPROF.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

listening="→ đang nghe Loupedeck+"
unplugged="… Loupedeck+ đã rút ra; chờ cắm lại"
woke="… máy vừa thức dậy sau khi ngủ; mở lại Loupedeck+"
bridge_lines() { text "$work/run.out" | grep -vE "^(→ đã nối|… chưa nối được) Orvalen Sorvic" || true; }
listings() { grep -c " midiInGetNumDevs → " "$work/standin.out" || true; }

# heard_again WHAT LINE COMMAND…: sends the commands and waits for the surface to be opened again
# (one more listening line) within 1.5 s, the bridge having said LINE and the listening line
# meanwhile; then a turn arrives. Prints the time.
heard_again() {
  local what=$1 line=$2 before start took adjusts
  shift 2
  before=$(bridge_lines | wc -l)
  start=$(now_ms)
  standin "$@"
  wait_for "$work/run.out" "$listening" $(($(bridge_lines | grep -cxF "$listening") + 1)) 30
  took=$(($(now_ms) - start))
  [ "$took" -le 1500 ] || fail "$what: heard again after $took ms, not within 1500 ms"
  [ "$(bridge_lines | tail -n "+$((before + 1))")" = "$line
$listening" ] || fail "$what: the bridge said: $(bridge_lines | tail -n "+$((before + 1))")"
  adjusts=$(grep -c '"develop.adjust"' "$work/sim.out" || true)
  standin 'play lp b0 21 01'
  wait_for "$work/sim.out" '"develop.adjust"' $((adjusts + 1)) 30
  echo "$what: heard again after $took ms"
}

# stays_open WHAT: two passes go by (those that the last notice brought, or regular ones) and the
# bridge says nothing, its handle on the surface unchanged.
stays_open() {
  local lines handle count
  lines=$(bridge_lines | wc -l)
  handle=$(handle_of lp)
  count=$(listings)
  wait_for "$work/standin.out" " midiInGetNumDevs → " $((count + 2)) 10
  [ "$(bridge_lines | wc -l)" = "$lines" ] || fail "$1: the bridge said: $(bridge_lines | tail -n 2)"
  [ "$(handle_of lp)" = "$handle" ] || fail "$1: the surface was opened again"
}

start_simulator
start_standin
notification_dlls on
standin 'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'
start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "$listening"
wait_for "$work/standin.out" "PowerRegisterSuspendResumeNotification → p"
wait_for "$work/standin.out" "CM_Register_Notification" 2
wait_for "$work/sim.out" '"ui.inspect"'

heard_again "a silent replug" "$unplugged" 'silent-replug lp'
heard_again "a resume, its notices together" "$woke" 'suspend' 'resume 0 silent'
heard_again "a resume, its notices 3 s apart" "$woke" 'suspend' 'resume 3000 silent'
# The user's notice of that resume comes later; it opens nothing again.
wait_for "$work/standin.out" "PBT_APMRESUMESUSPEND" 2 10
stays_open "the second notice of one resume"
standin 'notice removal audio \\?\usb#vid_0a01&pid_0001#kb' \
  'notice removal midi-input \\?\swd#mmdevapi#midii_kb#{504be32c-ccf6-4d2c-b73f-6f8b3747e22b}'
stays_open "a removal notice of another device"

# A surface whose driver reports no path: no notice can name it, so any notice of a MIDI interface
# that names no open port has its connection checked anew.
standin 'unplug lp'
wait_for "$work/run.out" "$unplugged" 2
standin 'path lp empty' 'plug lp \\?\usb#vid_2952&pid_0003&mi_00#lp Loupedeck+'
wait_for "$work/run.out" "$listening" 5
heard_again "a silent replug of a surface without a path" "$unplugged" 'silent-replug lp'

[ "$(bridge_lines | grep -cxF "$woke")" = 2 ] || fail "not one reopen per resume: $(bridge_lines)"
[ ! -s "$work/run.err" ] || fail "tavrick wrote to standard error: $(text "$work/run.err")"
kill -0 "$run_pid" 2>/dev/null || fail "tavrick run ended"
expect_sound_record
echo "PASS"
