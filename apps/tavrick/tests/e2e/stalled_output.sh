# Helpers for the end-to-end scripts that stall the bridge's standard output; sourced after
# support.sh. The flood: turns of three knobs that have no binding on the editing view's first
# layer, each logged by the bridge as its own line.

flood_controls=(2b 31 32)
flood_lines=("Núm CC 43: chưa gán" "Núm CC 49: chưa gán" "Núm CC 50: chưa gán")

# flood PREFIX COUNT: COUNT commands "PREFIXb0 CC 01", one a line, the three knobs in turn.
flood() {
  local i
  for ((i = 0; i < $2; i++)); do
    echo "$1b0 ${flood_controls[i % 3]} 01"
  done
}

# start_reader NAME: a reader of the fifo $work/NAME.pipe that copies it into $work/NAME.out.
# It holds the fifo open for writing too, so that it never sees an end and a program may open it
# again. Sets $reader_pid, which `kill -STOP` stalls and `kill -CONT` lets go on.
start_reader() {
  rm -f "$work/$1.pipe"
  mkfifo "$work/$1.pipe"
  cat 0<>"$work/$1.pipe" >"$work/$1.out" 3>&- 4>&- &
  reader_pid=$!
}

# await_output_end FILE TURN: once the reader reads again, waits until everything the bridge logged
# is out in FILE. TURN CC is a function that turns the unbound knob CC once. A line logged while
# the queue is still full is dropped, so the knob CC 51 is turned until one of its lines comes
# out (the queue then has room), then CC 52 once, whose line comes after every line before it.
# Sets $markers_dropped: the CC 51 lines that were dropped, which the count of dropped lines
# includes.
await_output_end() {
  local file=$1 turn=$2 sent=0 tries
  until [ "$(grep -c "Núm CC 51: chưa gán" "$file" || true)" -gt 0 ]; do
    "$turn" 33
    sent=$((sent + 1))
    for ((tries = 0; tries < 30; tries++)); do
      ! grep -qF "Núm CC 51: chưa gán" "$file" || break
      sleep 0.1
    done
    [ "$sent" -lt 120 ] || fail "no line of CC 51 came out"
  done
  "$turn" 34
  wait_for "$file" "Núm CC 52: chưa gán" 1 60
  markers_dropped=$((sent - $(grep -c "Núm CC 51: chưa gán" "$file" || true)))
}

# expect_flood_in_order FILE COUNT: FILE holds the flood's COUNT lines, each whole, in the
# order they were turned, except for lines that "! đã bỏ N dòng vì đầu ra bị nghẽn" says were
# dropped where it stands; at least one line was dropped. Other lines of the bridge may stand
# among them. The dropped lines of await_output_end's knob are counted out ($markers_dropped).
expect_flood_in_order() {
  local verdict
  verdict=$(tr -d '\r' <"$1" | LC_ALL=C awk -v count="$(($2 + ${markers_dropped:-0}))" \
    -v a="${flood_lines[0]}" \
    -v b="${flood_lines[1]}" -v c="${flood_lines[2]}" '
    BEGIN { due[0] = a; due[1] = b; due[2] = c }
    /^! đã bỏ [1-9][0-9]* dòng vì đầu ra bị nghẽn$/ { i += $4; dropped += $4; next }
    $0 == a || $0 == b || $0 == c {
      if ($0 != due[i % 3]) {
        print "line " NR " is \"" $0 "\" where \"" due[i % 3] "\" was due"; bad = 1; exit
      }
      i++
      next
    }
    /^Núm CC (43|49|50)|CC (43|49|50): chưa gán|đã bỏ/ {
      print "line " NR " is broken: " $0; bad = 1; exit
    }
    END { if (bad) exit
          if (i != count) print i " lines, counting the dropped, of " count
          else if (dropped == 0) print "no line was dropped: the output never filled up" }')
  [ -z "$verdict" ] || fail "stalled output: $verdict"
}
