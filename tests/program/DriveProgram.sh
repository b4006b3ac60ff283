#!/usr/bin/env bash
# Drives the real program on the X display as a user would: answers the About
# box, loads the example, adds a crystal, saves everything, loads the save and
# saves again, takes a screenshot of the main window and quits with Alt+Q.
# Only the process started here is ever killed.
#
# Usage: DriveProgram.sh <orrery binary> <example file> <screenshot folder>
set -euo pipefail
program=$1
example=$2
shots=$3

scratch=$(mktemp -d)
pid=
fail() {
  echo "FAIL: $*" >&2
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  echo "--- program output:" >&2
  cat "$scratch/console.txt" >&2 || true
  exit 1
}
trap 'rm -rf "$scratch"' EXIT

# Waits up to $2 seconds for a window titled $1 and prints its id.
wait_window() {
  timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
# Gives the keyboard to a window (there is no window manager to do it).
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}
count() {
  grep -c -- "$1" "$2" || true
}
# Waits up to 10 s for the file to exist with its closing root tag.
wait_file() {
  for _ in $(seq 100); do
    [[ -f "$1" ]] && grep -q "</Tessera>" "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Opens a file dialog through the File menu ($1 Down presses) and enters $2.
file_dialog() {
  local downs=$1 path=$2 title=$3 dialog
  focus "$main"
  xdotool key alt+f
  sleep 0.5
  for _ in $(seq "$downs"); do xdotool key Down; done
  xdotool key Return
  dialog=$(wait_window "$title" 10) || true
  [[ -n "$dialog" ]] || fail "no \"$title\" dialog"
  focus "$dialog"
  if [[ "$title" == "Choose File :" ]]; then xdotool key ctrl+l; else xdotool key ctrl+a; fi
  sleep 0.3
  xdotool type --delay 5 "$path"
  sleep 0.3
  xdotool key Return
  sleep 1
}

cd "$scratch"
"$program" >"$scratch/console.txt" 2>&1 &
pid=$!

about=$(wait_window "About Orrery" 20) || true
[[ -n "$about" ]] || fail "no About box within 20 s"
focus "$about"
xdotool key Return
main=$(wait_window "Orrery: Skyloom v1.2" 10) || true
[[ -n "$main" ]] || fail "no main window"

file_dialog 0 "$example" "Choose File :"
focus "$main"
xdotool key alt+o
sleep 0.5
xdotool key Return
sleep 0.5

first="$scratch/first.xml"
file_dialog 1 "$first" "Choose File to save all objects:"
wait_file "$first" || fail "$first was not written"
[[ $(count "<Crystal " "$first") -eq 2 ]] || fail "two crystals expected in $first"
[[ $(count '<Crystal Name="PbSO4"' "$first") -eq 1 ]] || fail "one crystal PbSO4 expected in $first"
[[ $(count "<PowderPattern " "$first") -eq 1 ]] || fail "one powder pattern expected in $first"
[[ $(count "<GlobalOptimObj " "$first") -eq 1 ]] || fail "one optimizer expected in $first"

file_dialog 0 "$first" "Choose File :"
second="$scratch/second.xml"
file_dialog 1 "$second" "Choose File to save all objects:"
wait_file "$second" || fail "$second was not written"
for tag in "<Crystal " "<PowderPattern " "<GlobalOptimObj "; do
  [[ $(count "$tag" "$second") -eq $((2 * $(count "$tag" "$first"))) ]] || fail "$tag not doubled"
done

eval "$(xdotool getwindowgeometry --shell "$main")"
mkdir -p "$shots"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$shots/program_main_window.png" ||
  fail "no screenshot"

[[ -z "$(xdotool search --name '^Whooops$' 2>/dev/null || true)" ]] || fail "a Whooops box appeared"
focus "$main"
xdotool key alt+q
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after Alt+Q"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "exit status $status"
grep -q "exception thrown" "$scratch/console.txt" && fail "an exception was thrown"
compgen -G "$scratch/Tessera*.xml" >/dev/null && fail "an emergency save was written"
echo "the program loaded, saved and quit"
