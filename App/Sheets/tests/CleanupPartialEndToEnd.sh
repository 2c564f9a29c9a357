#!/usr/bin/env bash
# A mixed Clean Up run in the whole program under a virtual X server, as a user who is not root:
# a node_modules folder whose project folder is read-only loses everything inside but stays
# (partly removed), another node_modules goes, a file goes to the Trash and a file in a
# read-only folder stays. The sheet's rows, the action log and the sizes the window shows
# afterwards must all tell the same story.
# Usage: CleanupPartialEndToEnd.sh DRIVER [SCREENSHOT-FOLDER]
set -euo pipefail
driver=$1
shots=${2:-}

source "$(dirname "$0")/../../testing/temp-home.sh"

folder=$home/Projects
old() { touch -h -d "400 days ago" "$@"; }
for app in web api; do
    mkdir -p "$folder/$app/node_modules/left-pad" "$folder/$app/node_modules/.bin"
    echo '{}' >"$folder/$app/package.json"
    head -c 300000 /dev/urandom >"$folder/$app/node_modules/left-pad/index.js"
    head -c 90000 /dev/urandom >"$folder/$app/node_modules/.bin/tool"
    old "$folder/$app/node_modules/left-pad/index.js" "$folder/$app/node_modules/.bin/tool" \
        "$folder/$app/node_modules/left-pad" "$folder/$app/node_modules/.bin" "$folder/$app/node_modules" \
        "$folder/$app/package.json" "$folder/$app"
done
head -c 50000 /dev/urandom >"$folder/notes.txt"
mkdir -p "$folder/locked"
head -c 20000 /dev/urandom >"$folder/locked/report.pdf"
chmod 555 "$folder/web" "$folder/locked" # read-only, outside the items

run=()
if [ "$(id -u)" -eq 0 ]; then
    # Root removes anything: the program runs as a user who is not root.
    chown -R 65534:65534 "$home"
    [ -z "$shots" ] || { mkdir -p "$shots"; chown 65534:65534 "$shots"; }
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
output=$(QUILL_SCREENSHOTS=$shots timeout 100 "${run[@]}" xvfb-run -a -s "-screen 0 1600x1000x24" \
         "$driver" "$folder" delete:web/node_modules delete:api/node_modules notes.txt locked/report.pdf \
         2>"$home/stderr") || {
    status=$?
    if [ $status -eq 77 ]; then echo "$output"; exit 77; fi
    echo "the driver ended with status $status"
    echo "$output"
    cat "$home/stderr"
    exit 1
}
echo "$output"

fail() { echo "$1"; cat "$home/stderr"; exit 1; }
log=$XDG_STATE_HOME/Quillstead/Cleanup.log
partial=$folder/web/node_modules
[ -d "$partial" ] && [ -z "$(ls -A "$partial")" ] || fail "the partly removed folder is not there and empty"
[ ! -e "$folder/api/node_modules" ] || fail "the other node_modules is still there"
[ -e "$folder/locked/report.pdf" ] || fail "the file of the read-only folder went"

# The sheet: the partly removed row names its path, what went and the rest needing more rights.
row=$(grep -F "row: $partial"$'\t' <<<"$output") || fail "no result row for $partial"
grep -qP '\tPartly removed \([0-9.,]+ kB freed\): Permission denied\. It needs administrator rights\.\t' <<<"$row" ||
    fail "the row does not say it was partly removed: $row"
grep -qF "row: $folder/api/node_modules"$'\tDeleted\t' <<<"$output" || fail "no Deleted row"
grep -qF "row: $folder/notes.txt"$'\tMoved to the Trash\t' <<<"$output" || fail "no trashed row"
refused="Permission denied. Your user isn't allowed to move it; its owner or an administrator can remove it."
grep -qF "row: $folder/locked/report.pdf"$'\t'"$refused"$'\t' <<<"$output" ||
    fail "the trash-only row does not say who can remove it"
grep -qP '^summary: [0-9.,]+ kB freed · [0-9.,]+ kB moved to the Trash · 2 not removed$' <<<"$output" ||
    fail "the summary does not count the freed part"

# The log says the same as the row.
grep -qP "^[0-9T:Z-]+\tdelete\t[^\t]+\t\Q$partial\E\tneeds administrator: Partly removed \([0-9.,]+ kB freed\): Permission denied$" "$log" ||
    { cat "$log"; fail "the log does not say the item was partly removed"; }
[ "$(wc -l <"$log")" -eq 4 ] || { cat "$log"; fail "the log does not hold exactly the four attempts"; }

# The window: the item stays with what is left of it, in the tree and in the Clean Up list.
left=$(grep -F "left: $partial " <<<"$output" | awk '{print $NF}') || fail "the item left the tree"
[ "$left" -lt 100000 ] || fail "the window still shows $left bytes for the emptied folder"
grep -qP "^basket: \Q$partial\E\t[0-9.,]+ (kB|bytes)$" <<<"$output" || fail "the reopened sheet does not show what is left"
grep -qF "removed: $folder/api/node_modules" <<<"$output" || fail "the deleted item is still in the tree"
