#!/usr/bin/env bash
# Runs on a display of its own (DISPLAY set): starts Tessary with no library in its
# folder, answers Yes to the question whether to create one, waits for the main
# window, presses the Calculator button from the keyboard and waits until the
# calculator has started.
#   first-start.sh FOLDER CALCULATOR-LOG COMMAND...
# FOLDER is where the library must appear; CALCULATOR-LOG the file the stub
# calculator writes when it starts. Every wait is for a condition, within a
# minute.
set -euo pipefail
folder=$1 log=$2
shift 2

fail() { echo "first start: $*" >&2; exit 1; }
wait_for() { # seconds, description, test...
  local seconds=$1 what=$2
  shift 2
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "Tessary ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what within $seconds s"
}
question=none
window() { # the id of a visible window titled Brevola, other than the question
  xdotool search --onlyvisible --name '^Brevola$' 2>/dev/null | grep -vx "$question" | head -n 1
}
has_window() { [ -n "$(window)" ]; }

"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || :' EXIT

# The question comes first, before any library exists.
wait_for 60 "question whether to create the library" has_window
[ ! -e "$folder/Tessary.mdb" ] || fail "a library was there before the question was answered"
question=$(window)
xdotool windowfocus --sync "$question"
xdotool key --clearmodifiers Return # Yes is the default answer
wait_for 60 "library in $folder" test -s "$folder/Tessary.mdb"
echo "first start: the question was asked, and the library made in $folder"

# The main window (a window of its own, not the question's), with the list
# focused: Tab walks the number and description fields and the toolbar
# buttons to the seventh, Calculator.
wait_for 60 "main window" has_window
xdotool windowfocus --sync "$(window)"
xdotool key --clearmodifiers --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab space
wait_for 60 "calculator started through Calc" test -s "$log"
echo "first start: the Calculator button started $(head -n 1 "$log")"
