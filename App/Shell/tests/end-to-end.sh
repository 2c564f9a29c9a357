#!/usr/bin/env bash
# The real program under a virtual X server, in a temporary home: a pending scan of a temporary
# folder reaches the main window with the folder's size, and the program quits cleanly.
# Usage: end-to-end.sh PROGRAM PENDING-SCAN-TOOL
set -euo pipefail
program=$1
pending=$2

source "$(dirname "$0")/../../testing/temp-home.sh"

folder=$home/Scan\ Me
mkdir -p "$folder/photos" "$folder/notes"
head -c 300000 /dev/urandom >"$folder/photos/one.jpg"
head -c 120000 /dev/urandom >"$folder/notes/two.txt"
head -c 5000 /dev/urandom >"$folder/three.bin"

"$pending" "$folder"
[ -f "$XDG_CONFIG_HOME/Quillstead/Quillstead.settings" ] || { echo "no settings file written"; exit 1; }

# The folder's allocated bytes, each file and folder counted once, as the scan counts them.
expected=$(du --block-size=1 -s "$folder" | cut -f1)

output=$(QUILLSTEAD_TEST_QUIT_ON_RESULT=1 timeout 90 \
         xvfb-run -a -s "-screen 0 1600x1000x24" "$program" 2>"$home/stderr") || {
    status=$?
    echo "the program ended with status $status"
    echo "$output"
    cat "$home/stderr"
    exit 1
}
echo "$output"
grep -qxF "bytes: $expected" <<<"$output" || { echo "expected bytes: $expected"; exit 1; }
grep -q "^result: Scan Me — " <<<"$output" || { echo "no result line for the folder"; exit 1; }
# The pending scan was taken: a second start would not scan again.
if grep -q "pendingScan" "$XDG_CONFIG_HOME/Quillstead/Quillstead.settings"; then
    echo "the pending scan was left behind"
    exit 1
fi
