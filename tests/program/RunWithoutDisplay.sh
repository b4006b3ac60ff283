#!/usr/bin/env bash
# ./run.sh without a display: its message and status 1, at once.
# Usage: RunWithoutDisplay.sh <path of run.sh>
set -uo pipefail
out=$(env -u DISPLAY bash "$1" 2>&1)
code=$?
echo "$out"
[[ $code -eq 1 && "$out" == "./run.sh needs a display (DISPLAY is not set)" ]]
