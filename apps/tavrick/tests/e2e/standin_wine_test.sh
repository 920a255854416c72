#!/usr/bin/env bash
# The stand-in DLLs themselves, under Wine, loaded from the prefix's system32: a program that
# calls the WinMM and notification functions directly checks the documented behaviour the other
# Windows tests rely on, in three phases. Classic: listing and its shifting numbers, one holder
# per device, callbacks on a service thread, buffers filled and handed back by input, stop and
# reset, refusals while buffers are queued, a closed handle invalid, a device replugged under its
# name and path at another number, what a handle on a removed device gets on the classic stack
# and on the MIDI Services. Services: a port shared by several handles, a device sending at its
# own rate, the buffers as the MIDI Services' driver hands them back, empty interface paths,
# a call that hangs holding up the process's other calls and one held until released, a removed
# device's handle answering MMSYSERR_ERROR, stranded handles whose close can never complete
# (and whose threads in the process end), a silent replug. Notices: device interface arrivals
# and removals by class, another device's notice, notices suppressed, a registration withdrawn
# (also from inside its callback), suspend and resumes, a resume whose handles stay silent. The
# record names what the programs did that a sound program never does.
# Environment: WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL, WINMM_STANDIN_CFGMGR32,
# WINMM_STANDIN_POWRPROF, WINMM_STANDIN_CHECK, TAVRICK, TAVRICK_AGENT.
set -euo pipefail
: "${WINE_RUN:?}" "${WINMM_STANDIN:?}" "${WINMM_STANDIN_DLL:?}" "${WINMM_STANDIN_CHECK:?}" \
  "${WINMM_STANDIN_CFGMGR32:?}" "${WINMM_STANDIN_POWRPROF:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

in_record() { grep -cxF -- "$1" "$work/standin.out" || true; }
expect_in_record() {
  local line
  for line in "$@"; do
    grep -qxF -- "$line" "$work/standin.out" || fail "not in the record: $line"
  done
}

# run_phase PHASE STEP…: runs the check program's phase PHASE and answers each of its steps,
# written "NAME|COMMAND|COMMAND…"; a command "@FUNCTION" calls that shell function instead.
# Returns once the program said "ok" and ended, and the record holds all it sent.
ends=0
run_phase() {
  local phase=$1 entry pid command status=0
  shift
  start_win "$phase" winmm_standin_check.exe "$phase"
  pid=$win_pid
  for entry in "$@"; do
    IFS='|' read -r -a step <<<"$entry"
    wait_for "$work/$phase.out" "step ${step[0]}" 1 60
    local commands=()
    for command in "${step[@]:1}"; do
      if [[ $command == @* ]]; then
        [ ${#commands[@]} = 0 ] || standin "${commands[@]}"
        commands=()
        "${command#@}"
      else
        commands+=("$command")
      fi
    done
    [ ${#commands[@]} = 0 ] || standin "${commands[@]}"
  done
  wait_for "$work/$phase.out" "ok" 1 60
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "check $phase: exit code $status"
  ends=$((ends + 1))
  wait_for_ends "$ends"
}

start_standin
cp "$WINMM_STANDIN_CHECK" "$win_dir/winmm_standin_check.exe"

# Classic, and a replug on each stack.
seventy=""
for ((i = 0; i < 70; i++)); do
  seventy+=$(printf ' %02x' $((i + 16)))
done
standin 'plug a \\?\check#a Check A' 'plug b \\?\check#b Check B'
run_phase classic \
  "play1|play a b0 21 01 f0 01 02 03" \
  "play2|play a f0$seventy f7" \
  "play3|play a f0 05 f7 f8" \
  "play4|play a f0 11 22 f8" \
  "unplug|unplug a" \
  "plug_c|plug c \\\\?\\check#c Check C" \
  "replug_classic|replug b" \
  "replug_services|stack services|replug b" \
  "replug_later|replug c 300"
[ "$(grep -c "call on closed handle" "$work/standin.out")" = 2 ] &&
  grep -q "^h1 call on closed handle: midiInStart → MMSYSERR_INVALHANDLE$" "$work/standin.out" &&
  grep -q "^h5 call on closed handle: midiInStart → MMSYSERR_INVALHANDLE$" "$work/standin.out" ||
  fail "the calls on the closed handles are not in the record"
# The removals as the record tells them: on the classic stack, MIM_CLOSE at once and none at the
# close; on the MIDI Services, calls refused and nothing called back.
expect_in_record "h3 lost its device (classic stack): MIM_CLOSE follows" \
  "h3 MIM_CLOSE (device removed)" \
  "h5 lost its device (MIDI Services): silent, every call but midiInClose fails" \
  "h5 midiInStart → MMSYSERR_NODRIVER (device gone)" \
  "h5 midiInClose of a silent handle (1 queued)" "c plugged in again"
[ "$(grep -c "^h3 MIM_CLOSE" "$work/standin.out")" = 1 ] || fail "h3 got MIM_CLOSE twice"
! grep -q "^h5 MIM_CLOSE" "$work/standin.out" || fail "a silent handle got MIM_CLOSE: $(grep -E "^h[35] " "$work/standin.out")"

# The MIDI Services (the stack stays switched from the classic phase on).
hung_flag() {
  wait_for "$work/standin.out" " midiInGetNumDevs hangs for 1500 ms"
  touch "$win_dir/hung.flag"
}
release_open() {
  wait_for "$work/standin.out" " midiInOpen hangs until released"
  # A held call never returns by itself: had it, "opened" would be there by now.
  sleep 0.5
  ! grep -q "^opened" "$work/services.out" || fail "a held midiInOpen returned"
  standin release
}
# The program waits for these files where a step's commands have no effect it could wait for.
armed_flag() { touch "$win_dir/armed.flag"; }
wdmaud2_flag() { touch "$win_dir/wdmaud2.flag"; }
documented_flag() { touch "$win_dir/documented.flag"; }
held_flag() { touch "$win_dir/held.flag"; }
deaf_flag() { touch "$win_dir/deaf.flag"; }
standin 'plug m \\?\usb#check#m Multi' 'plug e \\?\usb#check#e Empty Path' \
  'plug z \\?\usb#check#z Zero Path' 'plug u \\?\USB#Check#U Upper' 'path e empty' \
  'path z empty 0' 'plug g \\?\usb#check#g Gone' 'plug s \\?\usb#check#s Stranded' \
  'plug d \\?\usb#check#d Deaf'
ninety_eight=""
for ((i = 0; i < 98; i++)); do
  ninety_eight+=$(printf ' %02x' $((i % 128)))
done
run_phase services \
  "play_shared|play m b0 07 05" \
  "stream|stream m 1000 f0$ninety_eight f7" \
  "wdmaud2|buffers wdmaud2|@wdmaud2_flag" \
  "partial|play m f0 01 02" \
  "documented|buffers documented|@documented_flag" \
  "play_empty|play e 90 01 7f" \
  "hang_timed|hang midiInGetNumDevs 1500|@armed_flag" \
  "hanging|@hung_flag" \
  "hang_held|hang midiInOpen held|@held_flag" \
  "opening|@release_open" \
  "gone_error|removal MMSYSERR_ERROR|unplug g" \
  "gone_stranded|removal MMSYSERR_NODRIVER stranded|unplug s" \
  "silent_replug|silent-replug d|@deaf_flag" \
  "play_deaf|play d 90 02 7f"
expect_in_record "m streamed 100 bytes"
# One call from inside an input procedure (the check's procedure lists the devices once).
[ "$(grep -cE '^h[0-9]+ midiInGetNumDevs from the input procedure$' "$work/standin.out")" = 1 ] ||
  fail "the call from the input procedure: $(grep ' from the input procedure' "$work/standin.out")"
grep -qE '^pid [0-9]+ midiInGetDevCapsW waited [0-9]+ ms behind a hung call$' "$work/standin.out" ||
  fail "the call behind the hung one is not in the record"
hung=$(sed -n 's/^pid [0-9]* midiInGetNumDevs goes on after \([0-9]*\) ms$/\1/p' "$work/standin.out")
[ -n "$hung" ] && [ "$hung" -ge 1500 ] || fail "the hung listing went on after ${hung:-no} ms"
[ "$(in_record "$(handle_of g) lost its device (MIDI Services): silent, every call but midiInClose answers MMSYSERR_ERROR")" = 1 ] ||
  fail "the removal that answers MMSYSERR_ERROR"
for handle in $(handles_of s); do
  expect_in_record "$handle lost its device (MIDI Services): silent, every call but midiInClose answers MMSYSERR_NODRIVER; midiInClose refused while buffers are queued" \
    "$handle midiInReset → MMSYSERR_NODRIVER (device gone)" \
    "$handle midiInUnprepareHeader buffer 0 → MIDIERR_STILLPLAYING (device gone)"
  [ "$(in_record "$handle midiInClose → MIDIERR_STILLPLAYING (2 queued)")" = 2 ] ||
    fail "$handle: the close was not refused twice"
done
[ "$(handles_of s | wc -l)" = 3 ] || fail "not three handles on the stranded device"
expect_in_record "$(handles_of d | head -n 1) lost its device (silent replug): deaf, answers as before and hears nothing"

# The notification DLLs, for this program only.
notification_dlls on
standin 'plug r \\?\usb#check#r Resumed'
run_phase notices \
  "plug|plug n \\\\?\\usb#vid_2952&pid_0003#n Noticed" \
  "unplug|unplug n" \
  "other|notice removal audio \\\\?\\usb#other|notice arrival midi-input \\\\?\\marker" \
  "quiet|notices off|plug n \\\\?\\usb#vid_2952&pid_0003#n Noticed|notices on|notice arrival audio \\\\?\\marker|notice arrival midi-input \\\\?\\marker" \
  "unregistered|replug n|notice arrival audio \\\\?\\marker" \
  "self|notice arrival audio \\\\?\\self" \
  "suspend|suspend" \
  "resume_together|resume 0" \
  "resume_apart|resume 500" \
  "resume_auto|resume auto|suspend" \
  "silent_resume|resume 0 silent" \
  "play_resumed|play r 90 04 7f"
expect_in_record "n2 unregistered" "n3 unregistered from inside its own callback (a deadlock on Windows)" \
  "p1 unregistered" \
  "$(handles_of r | head -n 1) lost its device (resume): deaf, answers as before and hears nothing"
echo "PASS"
