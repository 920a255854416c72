#!/usr/bin/env bash
# The logon agent of the Windows programs as a user meets it, under Wine in a private prefix:
# install from a folder whose path holds a space with its output read through a pipe, the Run
# value as `reg query` shows it, the running agent with its lock, its log file and its link to
# the simulated editing application (on the Linux side of 127.0.0.1), a second bridge refused,
# uninstall twice, and installs from a folder without the agent or from one whose path makes the
# Run value too long, which write nothing. A source with quotation marks and a trailing backslash
# reaches the agent unchanged. Helpers planted beside the programs and in the current folder never
# run; a start switched off in Task Manager is switched back on; an uninstall whose reg cannot
# start or fails says so.
# Environment: TAVRICK, TAVRICK_AGENT (the Windows programs), SORVIC_SIM (the Linux simulator),
# WINE_RUN (the Wine runner), BUILD_DIR (the Windows build, for its test child).
set -euo pipefail
: "${TAVRICK:?}" "${TAVRICK_AGENT:?}" "${SORVIC_SIM:?}" "${WINE_RUN:?}" "${BUILD_DIR:?}"

work=$(mktemp -d)
# A prefix of its own: the agent holds the data folder's lock for the whole test, which would
# refuse the bridges of other tests in a shared prefix.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  # Ends every Windows process of the private prefix, the agents included.
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/support.sh"
child="$BUILD_DIR/apps/tavrick/tests/test_child.exe"

# Runs a Windows program; its output goes to files (Wine's helpers keep pipes open). Sets $status.
win() {
  local name=$1
  shift
  status=0
  "$WINE_RUN" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}
# A file's text without the carriage returns of Windows line ends.
wait_for_log() { wait_for "$log" "$1" 1 60; }

mkdir -p "$WINEPREFIX"
wineserver -p
"$WINE_RUN" wineboot -i >/dev/null 2>&1
log=""
win env cmd /c 'echo %LOCALAPPDATA%'
local_app_data=$(text "$work/env.out")
log="$("$WINE_RUN" winepath -u "$local_app_data\\Orvalen Sorvic\\loupedeck.log" 2>/dev/null)"
win_log="$local_app_data\\Orvalen Sorvic\\loupedeck.log"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
value='Orvalen Sorvic Loupedeck'

start_simulator

# From a folder without the agent: an error, and nothing in the registry or the environment.
mkdir -p "$work/Only Console"
cp "$TAVRICK" "$work/Only Console/tavrick.exe"
lone_agent=$("$WINE_RUN" winepath -w "$work/Only Console/tavrick-agent.exe" 2>/dev/null)
win lone "$work/Only Console/tavrick.exe" install --port "$port"
[ "$status" = 1 ] || fail "install without agent: exit $status"
[ "$(text "$work/lone.err")" = "✗ không thấy $lone_agent (phải nằm cạnh tavrick.exe)" ] ||
  fail "install without agent: message"
win query reg query "$run_key" /v "$value"
[ "$status" != 0 ] || fail "install without agent wrote the Run value"
win envquery reg query 'HKCU\Environment' /v SORVIC_CONTROL_PORT
[ "$status" != 0 ] || fail "install without agent set the port variable"

# From a folder whose path makes the Run value's data longer than the 260 characters Windows
# starts at logon: an error that names the length and the limit; nothing written, set or started.
deep="$work/deep"
deep_w=$("$WINE_RUN" winepath -w "$deep" 2>/dev/null)
long_data=""
while [ "${#long_data}" -le 260 ]; do
  deep+="/a longer folder"
  deep_w+="\\a longer folder"
  long_data="\"$deep_w\\tavrick-agent.exe\" --port $port --source \"loupedeck\""
done
mkdir -p "$deep"
cp "$TAVRICK" "$deep/tavrick.exe"
cp "$TAVRICK_AGENT" "$deep/tavrick-agent.exe"
win deep "$deep/tavrick.exe" install --port "$port"
[ "$status" = 1 ] || fail "install from a deep folder: exit $status"
[ "$(text "$work/deep.err")" = "✗ dòng lệnh tự chạy dài ${#long_data} ký tự, quá giới hạn 260 ký tự của khoá Run (Windows sẽ không chạy nó): hãy chép tavrick.exe và tavrick-agent.exe vào thư mục có đường dẫn ngắn hơn, hoặc dùng --source ngắn hơn; chưa ghi gì" ] ||
  fail "install from a deep folder: message"
[ ! -s "$work/deep.out" ] || fail "install from a deep folder: output"
win query reg query "$run_key" /v "$value"
[ "$status" != 0 ] || fail "install from a deep folder wrote the Run value"
win envquery reg query 'HKCU\Environment' /v SORVIC_CONTROL_PORT
[ "$status" != 0 ] || fail "install from a deep folder set the port variable"
[ ! -e "$log" ] || fail "install from a deep folder started the agent"

# Install from a folder whose path holds a space.
folder="$work/Program Files/Tavrick"
mkdir -p "$folder"
cp "$TAVRICK" "$folder/tavrick.exe"
cp "$TAVRICK_AGENT" "$folder/tavrick-agent.exe"
agent=$("$WINE_RUN" winepath -w "$folder/tavrick-agent.exe" 2>/dev/null)
# Copies of the test child named like the system's helpers lie beside the programs and in the
# current folder, as they may in Downloads; each would note its start in the trace file.
downloads="$work/Downloads"
mkdir -p "$downloads"
for helper in reg setx powershell; do
  cp "$child" "$folder/$helper.exe"
  cp "$child" "$downloads/$helper.exe"
done
TAVRICK_TEST_CHILD_TRACE=$("$WINE_RUN" winepath -w "$work/trace.txt" 2>/dev/null)
export TAVRICK_TEST_CHILD_TRACE
# The user switched the start off in Task Manager earlier: its mark has an odd first byte, then
# the time it was switched off.
approved='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
win mark reg add "$approved" /v "$value" /t REG_BINARY /d 030000000102030405060708 /f
[ "$status" = 0 ] || fail "reg add of the switched-off mark: exit $status"
started=$(date +%s)
# Standard output read through a pipe, as `tavrick install | more` would: install ends and the
# pipe reaches its end while the agent it started runs on. (Standard error goes to a file: Wine
# hands its own Unix standard error on to every process it starts, whatever their handles.)
cd "$downloads"
piped install "$WINE_RUN" "$folder/tavrick.exe" install --port "$port" --source "Loupedeck+"
cd - >/dev/null
[ "$status" = 0 ] || fail "install: exit $status"
expected_install="đã cài: agent tự chạy khi đăng nhập ($run_key\\$value) và đang chạy
nhật ký: $win_log"
[ "$(text "$work/install.out" | tail -n 2)" = "$expected_install" ] || fail "install: message"
# The system's setx ran, not a planted one.
grep -qxF "→ đã đặt SORVIC_CONTROL_PORT=$port cho người dùng (Sorvic mở SAU lúc này sẽ tự bật cổng)" \
  <(text "$work/install.out") || fail "install: port variable line"
grep -qxF "→ đã bật lại việc tự chạy khi đăng nhập (đã bị tắt trong Task Manager › Startup apps)" \
  <(text "$work/install.out") || fail "install: no line for the start switched back on"
win approved reg query "$approved" /v "$value"
[ "$status" != 0 ] || fail "install left the switched-off mark"

win query reg query "$run_key" /v "$value"
[ "$status" = 0 ] || fail "reg query after install"
grep -qF "$value    REG_SZ    \"$agent\" --port $port --source \"Loupedeck+\"" \
  <(text "$work/query.out") || fail "Run value"

# The agent runs: start-up line, absence line, link to the simulator.
wait_for_log "Đang chạy (421 ô ánh xạ, cổng $port). Fn = giữ, Custom Mode = bật/tắt."
wait_for_log '… chờ Loupedeck+ (chưa thấy thiết bị MIDI tên chứa "Loupedeck+")'
wait_for_log "→ đã nối Orvalen Sorvic ở 127.0.0.1:$port"
# The agent too has set the port variable by now, with the system's setx.
wait_for_log "→ đã đặt SORVIC_CONTROL_PORT=$port cho người dùng"
[ ! -e "$work/trace.txt" ] || fail "a planted helper ran: $(cat "$work/trace.txt")"
unset TAVRICK_TEST_CHILD_TRACE
now=$(date +%s)
while IFS= read -r line; do
  stamp=${line%% *}
  [[ "$stamp" =~ ^[0-9]+$ ]] || fail "log line without a time stamp: $line"
  ((stamp >= started - 1 && stamp <= now + 1)) || fail "time stamp $stamp not the current time"
done <"$log"

# The agent holds the lock: a console run is refused, a second agent steps aside with 0.
win run "$folder/tavrick.exe" run --no-env --port "$port"
[ "$status" = 1 ] || fail "run beside the agent: exit $status"
[ "$(text "$work/run.err")" = "✗ driver Loupedeck đã đang chạy (chỉ được một bản)" ] ||
  fail "run beside the agent: message"
win second "$folder/tavrick-agent.exe" --port "$port"
[ "$status" = 0 ] || fail "second agent: exit $status"
wait_for_log "driver Loupedeck đã đang chạy (chỉ được một bản); bản này thoát"

# Uninstall removes the value; a second uninstall has nothing to do. `reg` shares the standard
# streams and may print its own lines first.
win uninstall "$folder/tavrick.exe" uninstall
[ "$status" = 0 ] || fail "uninstall: exit $status"
[ "$(text "$work/uninstall.out" | tail -n 1)" = "đã gỡ $run_key\\$value (agent đang chạy sẽ dừng khi đăng xuất)" ] ||
  fail "uninstall: message"
win query reg query "$run_key" /v "$value"
[ "$status" != 0 ] || fail "Run value still there after uninstall"
win uninstall2 "$folder/tavrick.exe" uninstall
[ "$status" = 0 ] || fail "second uninstall: exit $status"
[ "$(text "$work/uninstall2.out" | tail -n 1)" = "chưa cài, không có gì để gỡ" ] || fail "second uninstall: message"

# A source with quotation marks and a trailing backslash reaches the agent as given, both in the
# Run value and in the agent started now.
wineserver -k
wineserver -p
tricky='say "hi" \'
# A mark that says the start is on is left as it is.
win mark reg add "$approved" /v "$value" /t REG_BINARY /d 020000000000000000000000 /f
win tricky "$folder/tavrick.exe" install --port "$port" --source "$tricky"
[ "$status" = 0 ] || fail "install with a tricky source: exit $status"
! grep -qF "đã bật lại" <(text "$work/tricky.out") || fail "install switched on a start that was on"
win approved reg query "$approved" /v "$value"
grep -qF "REG_BINARY    020000000000000000000000" <(text "$work/approved.out") ||
  fail "install changed a mark that said on"
win query reg query "$run_key" /v "$value"
grep -qF "$value    REG_SZ    \"$agent\" --port $port --source \"say \\\"hi\\\" \\\\\"" \
  <(text "$work/query.out") || fail "Run value with a tricky source"
wait_for_log "… chờ Loupedeck+ (chưa thấy thiết bị MIDI tên chứa \"$tricky\")"

# The value exists and reg cannot start (gone from the system folder; the copy beside the
# program does not stand in), or it fails (a program that ends with 2 in its place, which Wine
# runs instead of its own reg only when told to): a failure, and the value stays.
system32="$WINEPREFIX/drive_c/windows/system32"
mv "$system32/reg.exe" "$work/reg.exe"
win noreg "$folder/tavrick.exe" uninstall
noreg_status=$status
cp "$child" "$system32/reg.exe"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;reg.exe=n" win badreg "$folder/tavrick.exe" uninstall
mv -f "$work/reg.exe" "$system32/reg.exe"
[ "$noreg_status" = 1 ] || fail "uninstall without reg: exit $noreg_status"
grep -qxE "✗ không xoá được khoá Run: .*\(os error 2\)" <(text "$work/noreg.err") ||
  fail "uninstall without reg: message"
[ ! -s "$work/noreg.out" ] || fail "uninstall without reg: output"
[ "$status" = 1 ] || fail "uninstall with a failing reg: exit $status"
[ "$(text "$work/badreg.err" | tail -n 1)" = "✗ không xoá được khoá Run: thoát với mã 2" ] ||
  fail "uninstall with a failing reg: message"
win query reg query "$run_key" /v "$value"
[ "$status" = 0 ] || fail "the Run value went although uninstall failed"
win uninstall3 "$folder/tavrick.exe" uninstall
[ "$status" = 0 ] || fail "uninstall after the failures: exit $status"
echo "PASS"
