#!/usr/bin/env bash
# One program per user, under a virtual X server in a temporary home: a second start with a pending
# scan of another folder hands that folder to the first and ends; the first scans it.
# Usage: single-instance.sh PROGRAM PENDING-SCAN-TOOL
set -euo pipefail
program=$1
pending=$2

source "$(dirname "$0")/../../testing/temp-home.sh"
mkdir -p "$home/First" "$home/Second/inside"
head -c 70000 /dev/urandom >"$home/Second/inside/data.bin"
expected=$(du --block-size=1 -s "$home/Second" | cut -f1)
export program pending home

output=$(timeout 100 xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -u
    QUILLSTEAD_TEST_QUIT_ON_RESULT=1 "$program" >"$home/first.out" 2>"$home/first.err" &
    first=$!
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/quillstead.socket" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/quillstead.socket" ] || { echo "the first start does not listen"; exit 1; }
    "$pending" "$home/Second"
    timeout 20 "$program" >"$home/second.out" 2>"$home/second.err"
    echo "second: $?"
    echo "running: $(pgrep -c -P $$ -x -f "$program" || true)"
    wait $first
    echo "first: $?"
    cat "$home/first.out"') || { echo "$output"; cat "$home"/*.err; exit 1; }
echo "$output"
fail() { echo "$1"; cat "$home"/*.err; exit 1; }
grep -qxF "second: 0" <<<"$output" || fail "the second start did not end at once"
grep -qxF "running: 1" <<<"$output" || fail "not exactly one program ran after the second start"
grep -qxF "first: 0" <<<"$output" || fail "the first program did not end cleanly"
grep -q "^result: Second — " <<<"$output" || fail "the first program did not scan the second start's folder"
grep -qxF "bytes: $expected" <<<"$output" || fail "expected bytes: $expected"
if grep -q "pendingScan" "$XDG_CONFIG_HOME/Quillstead/Quillstead.settings"; then
    fail "the pending scan was left behind"
fi
