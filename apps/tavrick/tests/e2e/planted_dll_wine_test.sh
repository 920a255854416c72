#!/usr/bin/env bash
# A DLL that lies beside the programs, and in the folder they are started from, under the names of
# the system libraries they load at run time (winmm, cfgmgr32, powrprof) is never loaded, even
# with Wine told to prefer native DLLs: the programs take those libraries from the system folder
# only, where the WinMM stand-in is, and `tavrick ports`, `tavrick run` and the agent hear the
# surface through it.
# Environment: TAVRICK, TAVRICK_AGENT, SORVIC_SIM, WINE_RUN, WINMM_STANDIN, WINMM_STANDIN_DLL,
# PLANTED_DLL.
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${WINMM_STANDIN:?}" \
  "${WINMM_STANDIN_DLL:?}" "${PLANTED_DLL:?}"

work=$(mktemp -d)

source "$(dirname "$0")/support.sh"
source "$(dirname "$0")/standin.sh"

start_simulator
start_standin
standin 'plug lp \\?\usb#vid_2952&pid_0003#lp Loupedeck+'
for dll in winmm cfgmgr32 powrprof; do
  cp "$PLANTED_DLL" "$win_dir/$dll.dll"
done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;cfgmgr32=n,b;powrprof=n,b"
export PLANTED_DLL_MARKER="Z:${work//\//\\}\\planted.loaded"
# Started from their own folder, which is then the current folder too.
cd "$win_dir"

run_win ports tavrick.exe ports
[ "$status" = 0 ] && [ "$(text "$work/ports.out")" = "Loupedeck+" ] ||
  fail "ports: exit code $status: $(text "$work/ports.out") $(text "$work/ports.err")"
start_bridge run --no-env --port "$port"
run_pid=$win_pid
wait_for "$work/run.out" "→ đang nghe Loupedeck+"
stop_win "$run_pid"
[ ! -e "$work/planted.loaded" ] || fail "a program loaded a DLL from its own folder"

# The marker works: a program that loads the planted DLL by its path leaves it.
planted=$("$WINE_RUN" winepath -w "$win_dir/winmm.dll" </dev/null 2>/dev/null 4>&- | tr -d '\r')
"$WINE_RUN" rundll32 "$planted,DllMain" </dev/null >/dev/null 2>&1 4>&- || true
[ -e "$work/planted.loaded" ] || fail "the planted DLL leaves no marker when it is loaded"
echo "PASS"
