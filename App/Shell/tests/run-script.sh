#!/usr/bin/env bash
# scripts/run FOLDER with a relative folder scans that folder of the caller, not the repository's.
# Usage: run-script.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_dir=$1
build=$2

source "$(dirname "$0")/../../testing/temp-home.sh"
mkdir -p "$home/work/Here/sub"
head -c 40000 /dev/urandom >"$home/work/Here/sub/file.bin"
expected=$(du --block-size=1 -s "$home/work/Here" | cut -f1)
cd "$home/work"
output=$(QUILL_BUILD_DIR=$build QUILLSTEAD_TEST_QUIT_ON_RESULT=1 timeout 90 \
         xvfb-run -a -s "-screen 0 1600x1000x24" "$source_dir/scripts/run" Here 2>"$home/stderr") || {
    echo "scripts/run ended with status $?"; echo "$output"; cat "$home/stderr"; exit 1; }
echo "$output"
grep -q "^result: Here — " <<<"$output" || { cat "$home/stderr"; echo "another folder was scanned"; exit 1; }
grep -qxF "bytes: $expected" <<<"$output" || { echo "expected bytes: $expected"; exit 1; }
