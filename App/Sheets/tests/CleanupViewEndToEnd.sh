#!/usr/bin/env bash
# The Clean Up sheet in the whole program under a virtual X server, in a temporary home: two items
# of a scanned temporary folder are put in the Clean Up list and moved to the Trash; they must be in
# the freedesktop Trash with their .trashinfo, gone from the tree and written to the action log.
# Usage: CleanupViewEndToEnd.sh DRIVER
set -euo pipefail
driver=$1

source "$(dirname "$0")/../../testing/temp-home.sh"

folder=$home/Projects
mkdir -p "$folder/old build/objects" "$folder/keep"
head -c 200000 /dev/urandom >"$folder/old build/objects/main.o"
head -c 50000 /dev/urandom >"$folder/notes 100%.txt"
head -c 1000 /dev/urandom >"$folder/keep/stays.txt"

output=$(timeout 100 xvfb-run -a -s "-screen 0 1600x1000x24" \
         "$driver" "$folder" "old build" "notes 100%.txt" 2>"$home/stderr") || {
    echo "the driver ended with status $?"
    echo "$output"
    cat "$home/stderr"
    exit 1
}
echo "$output"

fail() { echo "$1"; cat "$home/stderr"; exit 1; }
trash=$XDG_DATA_HOME/Trash
log=$XDG_STATE_HOME/Quillstead/Cleanup.log
for name in "old build" "notes 100%.txt"; do
    grep -qxF "removed: $folder/$name" <<<"$output" || fail "$name is still in the tree"
    [ ! -e "$folder/$name" ] || fail "$name is still in the folder"
    [ -e "$trash/files/$name" ] || fail "$name is not in the Trash"
    info=$trash/info/$name.trashinfo
    [ -f "$info" ] || fail "$name has no .trashinfo"
    escaped=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe="/"))' "$folder/$name")
    head -n 1 "$info" | grep -qxF "[Trash Info]" || fail "$info has no [Trash Info] heading"
    grep -qxF "Path=$escaped" "$info" || { cat "$info"; fail "$info names another path"; }
    grep -qE '^DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' "$info" || fail "$info has no date"
    grep -qP "^[0-9T:Z-]+\ttrash\t[^\t]+\t\Q$folder/$name\E\tdone$" "$log" || { cat "$log"; fail "$name is not in the log"; }
done
[ -e "$folder/keep/stays.txt" ] || fail "an item that was not collected is gone"
[ "$(wc -l <"$log")" -eq 2 ] || { cat "$log"; fail "the log does not hold exactly the two removals"; }
